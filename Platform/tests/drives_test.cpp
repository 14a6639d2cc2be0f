// Logical drives read from a mount table: which mounts are drives, their kinds, the list's form.
#include "Platform/Drives.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Each test runs against a table written for it, so the results do not depend on the mounts of the
// machine. The process id in the file name keeps test processes running at the same time apart.
class DrivesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_table = (std::filesystem::temp_directory_path() / ("mounts-" + std::to_string(::getpid()))).string();
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the table is put to use. \040 is the table's octal escape for a space,
        // /scratch is mounted twice, and the last line has too few fields to be a mount.
        std::ofstream(m_table) << "/dev/testdisk1 / ext4 rw,relatime 0 0\n"
                                  "proc /proc proc rw 0 0\n"
                                  "sysfs /sys sysfs rw 0 0\n"
                                  "cgroup2 /sys/fs/cgroup cgroup2 rw 0 0\n"
                                  "tmpfs /run/user/1000 tmpfs rw 0 0\n"
                                  "devpts /dev/pts devpts rw 0 0\n"
                                  "/dev/testdisk2 /media/usb\\040stick vfat rw 0 0\n"
                                  "server:/export /mnt/share nfs4 rw 0 0\n"
                                  "tmpfs /scratch tmpfs rw 0 0\n"
                                  "/dev/testcd /media/cdrom iso9660 ro 0 0\n"
                                  "/dev/testdisk3 /scratch ext4 rw 0 0\n"
                                  "tmpfs /ramdisk tmpfs rw 0 0\n"
                                  "broken line\n";
        platform::UseMountTable(m_table.c_str());
    }
    void TearDown() override
    {
        // The table is switched back before its file is removed, so later tests do not inherit a
        // path that is gone.
        platform::UseMountTable(nullptr);
        std::remove(m_table.c_str());
    }
    std::string m_table;
};

TEST_F(DrivesTest, MountPointsOfRealFileSystemsAreTheDrives)
{
    char buffer[500];
    const DWORD length = GetLogicalDriveStrings(sizeof buffer, buffer);
    std::vector<std::string> drives;
    // The names lie end to end, each with its own terminator, and an empty string ends the list.
    for (const char* p = buffer; *p; p += std::strlen(p) + 1)
        drives.push_back(p);
    // /scratch appears once, at the place of its first mount.
    EXPECT_EQ(drives, (std::vector<std::string>{"/", "/media/usb stick", "/mnt/share", "/scratch", "/media/cdrom",
                                                "/ramdisk"}));
    // Each term is a name plus its terminator, 61 in all; the final terminator is not counted, so
    // a buffer needs 62.
    EXPECT_EQ(length, 2u + 17u + 11u + 9u + 13u + 9u);
    EXPECT_EQ(buffer[length], '\0');
    // Too small: the size needed and nothing copied.
    char small[8] = "unused";
    EXPECT_EQ(GetLogicalDriveStrings(sizeof small, small), length + 1);
    EXPECT_STREQ(small, "unused");
}

TEST_F(DrivesTest, EachDriveHasTheKindOfItsFileSystem)
{
    // A trailing slash is accepted. /scratch takes the kind of its later mount, ext4 over tmpfs,
    // while /proc, a mount left out of the list, and /home, not a mount point, give the same
    // answer.
    const struct {
        const char* root;
        UINT type;
    } cases[] = {
        {"/", DRIVE_FIXED},          {"/media/usb stick/", DRIVE_FIXED}, {"/mnt/share", DRIVE_REMOTE},
        {"/scratch", DRIVE_FIXED},   {"/media/cdrom", DRIVE_CDROM},      {"/ramdisk", DRIVE_RAMDISK},
        {"/proc", DRIVE_NO_ROOT_DIR},
        {"/home", DRIVE_NO_ROOT_DIR}, {nullptr, DRIVE_NO_ROOT_DIR},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetDriveType(c.root), c.type) << (c.root ? c.root : "null");
}

TEST_F(DrivesTest, AMissingTableGivesNoDrives)
{
    // Without a table even "/" is unknown, which differs from the answer for a path that is no
    // drive.
    platform::UseMountTable("/nonexistent/mounts");
    char buffer[64];
    EXPECT_EQ(GetLogicalDriveStrings(sizeof buffer, buffer), 0u);
    EXPECT_EQ(GetDriveType("/"), DRIVE_UNKNOWN);
}

}  // namespace
