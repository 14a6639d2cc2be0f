/*
 * Checks that values written through CArchiver come back equal, and that an archive of another
 * shape, cut short or damaged ends in a CArchiveException or in other values. Leaf and Tree are
 * sample objects: the archiver calls their OnSaveToArchive and OnRestoreFromArchive, which must
 * handle the same values in the same order. MakeLeaf and MakeTree fill them with edge values,
 * WriteToMemory turns a writing function into bytes, and ArchiveFiles gives the file tests a
 * folder of their own.
 */
#include "Parcelo/Archiver.h"

#include "Platform/Bstr.h"
#include "Platform/Files.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A leaf with one value of each kind.
struct Leaf : CArchiveObject {
    int i = 0;
    long l = 0;
    DWORD d = 0;
    CString text;
    std::u16string wide;
    CTime when;

    // The order is the format: OnRestoreFromArchive asks for the same six fields in turn, and
    // swapping two of different kinds on one side alone makes the read throw.
    long OnSaveToArchive(CArchiver& ar) override
    {
        ar << i;
        ar << l;
        ar << d;
        ar << static_cast<const char*>(text);
        ar << wide;
        ar << when;
        return S_OK;
    }
    long OnRestoreFromArchive(CArchiver& ar) override
    {
        ar >> i;
        ar >> l;
        ar >> d;
        ar >> text;
        ar >> wide;
        ar >> when;
        return S_OK;
    }
    bool operator==(const Leaf& o) const
    {
        return i == o.i && l == o.l && d == o.d && text == o.text && wide == o.wide && when == o.when;
    }
};

// A record nesting leaves in both forms, a list, and a record of its own below it.
struct Tree : CArchiveObject {
    Leaf inPlace;
    Leaf viaPointer;
    std::vector<Leaf> list;
    std::unique_ptr<Tree> child;  // written through a pointer; null writes the null mark

    // The count goes ahead of the list and a 0 or 1 ahead of the child, because the reader must
    // size its vector and create its Tree before it can read into them.
    long OnSaveToArchive(CArchiver& ar) override
    {
        ar << inPlace;
        ar << &viaPointer;
        ar << static_cast<int>(list.size());
        for (auto& leaf : list)
            ar << leaf;
        ar << static_cast<int>(child != nullptr);
        ar << static_cast<CArchiveObject*>(child.get());
        return S_OK;
    }
    long OnRestoreFromArchive(CArchiver& ar) override
    {
        ar >> inPlace;
        ar >> &viaPointer;
        int n = 0;
        ar >> n;
        // Bounds a count that may come from damaged bytes before the vector grows to it; -1 cast
        // to size_t would ask for an enormous list. The failure code reaches the caller as a
        // CArchiveException.
        if (n < 0 || n > 1000)
            return E_FAIL;
        list.assign(static_cast<size_t>(n), Leaf{});
        for (auto& leaf : list)
            ar >> leaf;
        int hasChild = 0;
        ar >> hasChild;
        // Reading through a pointer fills an existing object and creates none, so the child is
        // made first. With a flag of 0 a fresh Tree passes a null pointer, which fits the null
        // mark written for a missing child.
        if (hasChild)
            child = std::make_unique<Tree>();
        ar >> static_cast<CArchiveObject*>(child.get());
        return S_OK;
    }
    bool operator==(const Tree& o) const
    {
        if (!(inPlace == o.inPlace && viaPointer == o.viaPointer && list == o.list))
            return false;
        // Two missing children end the recursion as equal; a child on one side only is a
        // difference.
        if (!child || !o.child)
            return !child && !o.child;
        return *child == *o.child;
    }
};

// The seed picks the edge cases. Seed 1 gives INT_MIN, a numbered text and an empty wide text;
// seed 6 gives INT_MAX - 6, an empty text and a wide text with a surrogate pair; seed 3 leaves
// both texts empty.
Leaf MakeLeaf(int seed)
{
    Leaf f;
    f.i = seed % 2 ? INT_MIN : INT_MAX - seed;
    f.l = -123456789L - seed;
    // Adds at most 15, so the sum tops out at 0xFFFFFFFF without wrapping, and the high bit stays
    // set to show up any sign mix-up.
    f.d = 0xFFFFFFF0u + static_cast<DWORD>(seed % 16);
    f.text = seed % 3 ? CString("Router \xC3\xA9t\xC3\xA9 ") + std::to_string(seed).c_str() : CString("");
    f.wide = seed % 2 ? u"" : u"Wide \u00E9 \U0001F600 name";
    f.when = CTime(static_cast<time_t>(946684800 + 3600LL * seed));
    return f;
}

// Each place gets its own seed, so leaves restored into the wrong place compare unequal. The child
// keeps an empty list and no child of its own, which covers the zero count and the null mark.
Tree MakeTree()
{
    Tree t;
    t.inPlace = MakeLeaf(1);
    t.viaPointer = MakeLeaf(2);
    t.list = {MakeLeaf(3), MakeLeaf(4), MakeLeaf(5)};
    t.child = std::make_unique<Tree>();
    t.child->inPlace = MakeLeaf(6);
    t.child->viaPointer = MakeLeaf(7);
    return t;
}

std::vector<BYTE> WriteToMemory(const std::function<void(CArchiver&)>& write, DWORD version = 4096)
{
    CArchiver ar;
    // EXPECT and not ASSERT, because ASSERT macros return without a value and this function has to
    // return one.
    EXPECT_EQ(ar.CreateForMemoryOut(version), S_OK);
    write(ar);
    EXPECT_EQ(ar.Close(), S_OK);
    return ar.GetBytes();
}

class ArchiveFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Process id and test name keep test processes running side by side out of each other's
        // files.
        dir = fs::temp_directory_path() /
              ("parcelo-archive-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left by an earlier process with the same id would otherwise bring old files
        // into the test.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Path(const std::string& name) const { return (dir / name).string(); }
    // A file that can't be opened gives an empty string, the same as an empty file.
    static std::string Slurp(const std::string& p)
    {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path dir;
};

TEST_F(ArchiveFiles, NestedTreeOfEveryValueKindReadsBackExactlyFromFile)
{
    Tree written = MakeTree();
    {
        CArchiver ar;
        ASSERT_EQ(ar.CreateForStreamOut(Path("TRELLAN.STM").c_str(), 4096), S_OK);
        ar << written;
        ar << static_cast<long>(-7);
        ar << u"tail";
        // Closed and checked before the file is opened below, since the file is complete only
        // after Close.
        ASSERT_EQ(ar.Close(), S_OK);
    }

    // The name is matched without regard to case.
    CArchiver in;
    ASSERT_EQ(in.OpenForStreamIn(Path("trellan.stm").c_str()), S_OK);
    DWORD version = 0;
    ASSERT_EQ(in.GetArchiveVersion(&version), S_OK);
    EXPECT_EQ(version, 4096u);
    Tree read;
    in >> read;
    long tail = 0;
    in >> tail;
    BSTR b = nullptr;
    in >> b;
    EXPECT_TRUE(read == written);
    EXPECT_EQ(tail, -7);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(std::u16string(b, SysStringLen(b)), u"tail");
    // The text read into a BSTR belongs to the caller, who has to free it.
    SysFreeString(b);
    EXPECT_TRUE(in.AtEnd());
    // Asking for a value at the end of the archive throws instead of leaving tail silently
    // unchanged.
    EXPECT_THROW(in >> tail, CArchiveException);
}

TEST_F(ArchiveFiles, WrittenFileAppearsWholeOnlyWhenClosed)
{
    const std::string p = Path("state.stm");
    {
        // The temporary stream is destroyed at the end of this statement, so "previous" is on disk
        // before the archiver starts.
        std::ofstream(p, std::ios::binary) << "previous";
    }
    {
        CArchiver ar;
        ASSERT_EQ(ar.CreateForStreamOut(p.c_str(), 1), S_OK);
        ar << 1 << "two";
        EXPECT_EQ(Slurp(p), "previous") << "the old file stays until the new one is complete";
    }  // the destructor stores it
    CArchiver in;
    ASSERT_EQ(in.OpenForStreamIn(p.c_str()), S_OK);
    int one = 0;
    CString two;
    in >> one >> two;
    EXPECT_EQ(one, 1);
    EXPECT_EQ(two, "two");

    // An abandoned archive leaves the file alone.
    CArchiver dropped;
    ASSERT_EQ(dropped.CreateForStreamOut(p.c_str(), 2), S_OK);
    dropped << 99;
    dropped.Abandon();
    CArchiver again;
    ASSERT_EQ(again.OpenForStreamIn(p.c_str()), S_OK);
    DWORD v = 0;
    again.GetArchiveVersion(&v);
    // The version tells the two archives apart: 1 is the file stored above, 2 would mean the
    // abandoned one had replaced it.
    EXPECT_EQ(v, 1u);
}

TEST_F(ArchiveFiles, OpenAndCreateFailures)
{
    CArchiver ar;
    EXPECT_TRUE(FAILED(ar.OpenForStreamIn(Path("missing.stm").c_str())));
    EXPECT_TRUE(FAILED(ar.CreateForStreamOut(Path("no-such-folder/x.stm").c_str(), 1)));
    EXPECT_EQ(ar.OpenForStreamIn(nullptr), E_INVALIDARG);
    EXPECT_EQ(ar.CreateForStreamOut("", 1), E_INVALIDARG);

    const std::string junk = Path("junk.stm");
    std::ofstream(junk, std::ios::binary) << "not an archive at all";
    // A file that exists but holds no archive gives E_FAIL, and so does an empty one; the same
    // archiver can be tried again after each failure.
    EXPECT_EQ(ar.OpenForStreamIn(junk.c_str()), E_FAIL);
    std::ofstream(Path("empty.stm"), std::ios::binary).flush();
    EXPECT_EQ(ar.OpenForStreamIn(Path("empty.stm").c_str()), E_FAIL);

    DWORD v = 0;
    EXPECT_EQ(ar.GetArchiveVersion(&v), E_UNEXPECTED);
    // The null pointer is reported ahead of the fact that nothing is open, which alone would give
    // E_UNEXPECTED.
    EXPECT_EQ(ar.GetArchiveVersion(nullptr), E_POINTER);
    int i = 0;
    EXPECT_THROW(ar >> i, CArchiveException);
    EXPECT_THROW(ar << i, CArchiveException);
}

TEST(Archive, EachObjectFormReadsOnlyAsItself)
{
    Leaf leaf = MakeLeaf(1);
    const auto inPlace = WriteToMemory([&](CArchiver& ar) { ar << leaf; });
    const auto viaPointer = WriteToMemory([&](CArchiver& ar) { ar << &leaf; });

    struct Case {
        const std::vector<BYTE>* bytes;
        bool readInPlace;
        bool ok;
    };
    // Both written forms are read in both ways; only the matching pairs, first and third, may
    // succeed.
    const Case cases[] = {{&inPlace, true, true}, {&inPlace, false, false},
                          {&viaPointer, false, true}, {&viaPointer, true, false}};
    for (const auto& c : cases) {
        CArchiver in;
        ASSERT_EQ(in.OpenForMemoryIn(*c.bytes), S_OK);
        Leaf out;
        auto read = [&] {
            if (c.readInPlace)
                in >> out;
            else
                in >> static_cast<CArchiveObject*>(&out);
        };
        // A matching form has to restore equal values, while the other form must fail with
        // typeMismatch in particular, not with just any archive error.
        if (c.ok) {
            EXPECT_NO_THROW(read());
            EXPECT_TRUE(out == leaf);
        } else {
            try {
                read();
                ADD_FAILURE() << "an object read in the other form";
            } catch (const CArchiveException& e) {
                EXPECT_EQ(e.GetCause(), CArchiveException::typeMismatch);
            }
        }
    }

    // A null pointer reads back as nothing; an object cannot be read into a null pointer.
    const auto null = WriteToMemory([&](CArchiver& ar) { ar << static_cast<CArchiveObject*>(nullptr); });
    CArchiver in;
    ASSERT_EQ(in.OpenForMemoryIn(null), S_OK);
    Leaf untouched = MakeLeaf(4);
    in >> static_cast<CArchiveObject*>(&untouched);
    EXPECT_TRUE(untouched == MakeLeaf(4));
    ASSERT_EQ(in.OpenForMemoryIn(viaPointer), S_OK);
    // The archive holds a real object here, so there is nowhere to put it; only a null mark can be
    // read into a null pointer.
    EXPECT_THROW(in >> static_cast<CArchiveObject*>(nullptr), CArchiveException);
}

TEST(Archive, ValueOfAnotherTypeIsRefusedAndNotConsumed)
{
    const auto bytes = WriteToMemory([](CArchiver& ar) {
        ar << 5;
        ar << "text";
        ar << u"wide";
        ar << CTime(static_cast<time_t>(1000));
    });
    CArchiver in;
    ASSERT_EQ(in.OpenForMemoryIn(bytes), S_OK);
    CString s;
    std::u16string w;
    CTime t;
    int i = 0;
    // The 5 is next in the archive. Two refused reads leave it in place, so the int read after
    // them still gets it.
    EXPECT_THROW(in >> s, CArchiveException);
    EXPECT_THROW(in >> t, CArchiveException);
    in >> i;
    EXPECT_EQ(i, 5);
    EXPECT_THROW(in >> w, CArchiveException);
    EXPECT_THROW(in >> i, CArchiveException);
    in >> s;
    EXPECT_EQ(s, "text");
    EXPECT_THROW(in >> s, CArchiveException) << "a wide text is not a text";
    in >> w;
    EXPECT_EQ(w, u"wide");
    in >> t;
    EXPECT_EQ(t.GetTime(), 1000);

    // int, long and DWORD are one 32-bit kind.
    const auto nums = WriteToMemory([](CArchiver& ar) {
        // The two values have the same 32 bits and are read crosswise: -1 comes out of a DWORD as
        // 0xFFFFFFFF, and 0xFFFFFFFF comes out of a long as -1, so widening to long keeps the
        // sign.
        ar << -1;
        ar << 0xFFFFFFFFu;
    });
    ASSERT_EQ(in.OpenForMemoryIn(nums), S_OK);
    DWORD d = 0;
    long l = 0;
    in >> d >> l;
    EXPECT_EQ(d, 0xFFFFFFFFu);
    EXPECT_EQ(l, -1);
}

TEST(Archive, ObjectReadingTooFewOrTooManyValuesOrFailingIsAnError)
{
    // Saves two numbers but restores readCount of them, and returns whichever result codes the
    // test sets.
    struct Pair : CArchiveObject {
        int readCount = 2;
        HRESULT saveHr = S_OK, restoreHr = S_OK;
        long OnSaveToArchive(CArchiver& ar) override
        {
            ar << 1 << 2;
            return saveHr;
        }
        long OnRestoreFromArchive(CArchiver& ar) override
        {
            int v = 0;
            for (int k = 0; k < readCount; ++k)
                ar >> v;
            return restoreHr;
        }
    };
    Pair p;
    // The 3 after the object gives an overlong read something to run into; the object's end must
    // stop it even though the archive goes on.
    const auto bytes = WriteToMemory([&](CArchiver& ar) { ar << p << 3; });

    struct Case {
        int readCount;
        HRESULT restoreHr;
        CArchiveException::Cause cause;
    };
    // Reading one value leaves the 2 behind, and reading three goes past the object's end. The
    // last case reads the right two, so only its own failure code can be the cause.
    const Case cases[] = {{1, S_OK, CArchiveException::typeMismatch},
                          {3, S_OK, CArchiveException::typeMismatch},
                          {2, E_ABORT, CArchiveException::objectFailed}};
    for (const auto& c : cases) {
        CArchiver in;
        ASSERT_EQ(in.OpenForMemoryIn(bytes), S_OK);
        Pair q;
        q.readCount = c.readCount;
        q.restoreHr = c.restoreHr;
        try {
            in >> q;
            ADD_FAILURE() << c.readCount;
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.GetCause(), c.cause) << e.what();
            if (c.cause == CArchiveException::objectFailed) {
                // The object's own code travels inside the exception, so a caller can tell why it
                // failed.
                EXPECT_EQ(e.GetResult(), E_ABORT);
            }
        }
    }

    Pair bad;
    bad.saveHr = E_OUTOFMEMORY;
    CArchiver out;
    out.CreateForMemoryOut(1);
    // A failure while saving comes out of the writing operator as an exception too, not only at
    // Close.
    EXPECT_THROW(out << bad, CArchiveException);
}

// Every cut of a valid archive, and every damaged byte, ends in an error or in other values:
// never a crash, a read past the end, or a huge allocation.
TEST(Archive, TruncatedOrDamagedArchiveGivesAnErrorNeverACrash)
{
    Tree written = MakeTree();
    const auto bytes = WriteToMemory([&](CArchiver& ar) { ar << written; });

    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        CArchiver in;
        if (in.OpenForMemoryIn(bytes.data(), cut) != S_OK)
            continue;  // header cut: not an archive
        Tree read;
        // The tree is the whole content, so any cut that leaves the header readable removes
        // something the tree still needs.
        EXPECT_THROW(in >> read, CArchiveException) << "cut at " << cut;
    }

    // A fixed seed makes the random flips the same in each run, so a failure can be repeated.
    std::mt19937 rng(42);
    for (size_t at = 0; at < bytes.size(); ++at) {
        // Inverts the whole byte, its lowest bit, its highest bit, and a random set of bits.
        for (BYTE flip : {BYTE(0xFF), BYTE(0x01), BYTE(0x80), static_cast<BYTE>(rng())}) {
            auto damaged = bytes;
            damaged[at] ^= flip;
            // Only the random mask can be 0, which would leave the archive undamaged.
            if (damaged[at] == bytes[at])
                continue;
            CArchiver in;
            if (in.OpenForMemoryIn(damaged) != S_OK)
                continue;
            Tree read;
            // Either outcome is accepted, since a flipped bit inside a number still reads as a
            // number. An exception of another type isn't caught and fails the test.
            try {
                in >> read;
            } catch (const CArchiveException&) {
            }
        }
    }

    // A length far beyond the archive is refused before anything is allocated.
    auto huge = WriteToMemory([](CArchiver& ar) { ar << "abc"; });
    // The archive ends with a four-byte length and the three characters of "abc", so the length
    // starts seven bytes before the end. All four bytes become 0xFF below, a length of 4294967295.
    const size_t lengthAt = huge.size() - 3 - 4;
    for (int k = 0; k < 4; ++k)
        huge[lengthAt + k] = 0xFF;
    CArchiver in;
    ASSERT_EQ(in.OpenForMemoryIn(huge), S_OK);
    CString s;
    try {
        in >> s;
        ADD_FAILURE();
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.GetCause(), CArchiveException::badLength);
    }
}

TEST(Archive, TimesInTheirRangeAndOlderLongTimes)
{
    // 2^33 seconds doesn't fit in 32 bits, so a time cut to that width would come back different.
    const CTime late(static_cast<time_t>(int64_t{1} << 33));  // in 2242
    const CTime last(static_cast<time_t>(CTime::kMaxTime)), first(static_cast<time_t>(CTime::kMinTime));
    const auto bytes = WriteToMemory([&](CArchiver& ar) { ar << late << last << first; });
    CArchiver in;
    ASSERT_EQ(in.OpenForMemoryIn(bytes), S_OK);
    CTime a, b, c;
    in >> a >> b >> c;
    EXPECT_EQ(a, late);
    EXPECT_EQ(b, last);
    EXPECT_EQ(c, first);

    // Outside the range: refused when written and when read.
    for (int64_t v : {CTime::kMaxTime + 1, CTime::kMinTime - 1, INT64_MAX, INT64_MIN}) {
        CArchiver out;
        out.CreateForMemoryOut(0);
        try {
            out << CTime(static_cast<time_t>(v));
            ADD_FAILURE() << v;
        } catch (const CArchiveException& e) {
            // The constructor accepts the value and the archiver refuses it on writing.
            EXPECT_EQ(e.GetCause(), CArchiveException::tooLarge);
        }
        auto huge = WriteToMemory([&](CArchiver& ar) { ar << late << 7; });
        // The trailing 7 takes five bytes and the time's value the eight before them, so the value
        // starts 13 bytes from the end. The loop stores v there lowest byte first; the unsigned
        // cast keeps the shifts plain for negative v.
        const size_t valueAt = huge.size() - 5 - 8;
        for (int k = 0; k < 8; ++k)
            huge[valueAt + k] = static_cast<BYTE>(static_cast<uint64_t>(v) >> (8 * k));
        ASSERT_EQ(in.OpenForMemoryIn(huge), S_OK);
        CTime t = late;
        EXPECT_THROW(in >> t, CArchiveException) << v;
        // A refused read leaves the target as it was.
        EXPECT_EQ(t, late);
        // The refused time is still next in the archive, and the more lenient reader must not let
        // it through either.
        EXPECT_THROW(in.ReadTimeOrLong(t), CArchiveException) << v;
    }

    // An older archive's time held in a long reads where a time may stand in that form.
    const auto older = WriteToMemory([&](CArchiver& ar) { ar << 983779200L << -1L << late; });
    ASSERT_EQ(in.OpenForMemoryIn(older), S_OK);
    CTime t;
    EXPECT_THROW(in >> t, CArchiveException) << "a number is not a time";
    // The refused read above consumed nothing, so the first call gets 983779200. The -1 must stay
    // -1 and not turn into 4294967295, and the third call shows that a real time is taken as well.
    in.ReadTimeOrLong(a).ReadTimeOrLong(b).ReadTimeOrLong(c);
    EXPECT_EQ(a.GetTime(), 983779200);
    EXPECT_EQ(b.GetTime(), -1);
    EXPECT_EQ(c, late);
}

TEST(Archive, WideTextIntoFixedBufferAndLongOutOfRange)
{
    const std::u16string name(255, u'n');
    const auto bytes = WriteToMemory([&](CArchiver& ar) {
        ar << name;
        ar << name + u"x";
    });
    CArchiver in;
    ASSERT_EQ(in.OpenForMemoryIn(bytes), S_OK);
    char16_t buf[256];
    // 255 characters and the terminator fill the 256 places exactly; the second name has 256
    // characters and would need 257.
    in.ReadWideString(buf, 256);
    EXPECT_EQ(std::u16string(buf), name);
    EXPECT_THROW(in.ReadWideString(buf, 256), CArchiveException);
    std::u16string rest;
    in >> rest;  // the refused value was not consumed
    EXPECT_EQ(rest.size(), 256u);

    CArchiver out;
    out.CreateForMemoryOut(0);
    // A long is stored in 32 bits. Cutting 2^40 to its low 32 bits would store 0, so values beyond
    // the range are refused in both directions.
    EXPECT_THROW(out << (1L << 40), CArchiveException);
    EXPECT_THROW(out << -(1L << 40), CArchiveException);
}

}  // namespace
