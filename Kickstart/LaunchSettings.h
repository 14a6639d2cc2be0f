// The after-reboot launcher's progress and provider pages, kept in section "Ostra Systems" of the
// router configuration file. Reads are bounded: each page is at most kMaxUrl characters.
#pragma once

#include <string>

class CLaunchSettings {
public:
    static constexpr const char* kSection = "Ostra Systems";
    static constexpr size_t kMaxUrl = 511;

    CLaunchSettings();

    void SetPath(const std::string& path) { m_path = path; }
    const std::string& GetPath() const { return m_path; }
    // 1: open the setup page next; 0: open the local page next; -1 (the default): done.
    int GetRebootCount() const { return m_rebootCount; }
    void SetRebootCount(int value) { m_rebootCount = value; }
    // nullptr when the page is empty.
    const char* GetSetupUrl() const { return m_setupUrl.empty() ? nullptr : m_setupUrl.c_str(); }
    const char* GetLocalUrl() const { return m_localUrl.empty() ? nullptr : m_localUrl.c_str(); }

    // Reads the three keys; a missing progress keeps the current value.
    void Read();
    // Writes progress, setup page and local page in that order; 1 when all three were written.
    int Write() const;

    // A plain page name: ".htm" or ".html" at its end, no folder part, no control character.
    static bool IsLocalPage(const std::string& url);
    // Opens an http/https address, or a local page that exists in "Third Party Software" below
    // folder, with the desktop's opener; 1 when the opener was started. Anything else is refused.
    static int OpenPage(const std::string& url, const std::string& folder);
    // Deletes the Start-up entry name (the user's own on a Linux PC, the all-users one on the NT
    // family); 1 when it was there.
    static int DeleteStartupEntry(const std::string& name);

private:
    int m_rebootCount = -1;
    std::string m_setupUrl;
    std::string m_localUrl;
    std::string m_path = "Trellan.cfg";
};
