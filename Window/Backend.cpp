/*
 * Keeps the one display backend in use and implements the headless backend, which answers without
 * a screen. The backend lives in a single locked slot that starts out headless; installing another
 * replaces it for later callers. The headless questions to the user share one pattern: take the
 * front of a queue of scripted answers, or a fixed answer when the queue is empty. Text is
 * measured by arithmetic on the font description alone, so layouts do not depend on installed
 * fonts.
 */
#include "Window/Backend.h"

#include "Window/Dialog.h"
#include "Window/MessageQueue.h"

#include <mutex>
#include <strings.h>

namespace window {
namespace {

std::mutex& BackendLock()
{
    static std::mutex m;
    return m;
}

std::shared_ptr<IBackend>& BackendSlot()
{
    // Allocated once and never deleted, so the slot outlives static destructors that may still ask
    // for the backend.
    static auto* slot = new std::shared_ptr<IBackend>(std::make_shared<HeadlessBackend>());
    return *slot;
}

bool IsSystemFont(const FontDesc& f)
{
    return ::strcasecmp(f.face.c_str(), "System") == 0;
}

}  // namespace

IBackend& Backend()
{
    // The lock covers only the read of the slot. The returned reference owns nothing, so it must
    // not be kept across a SetBackend that drops the last owner.
    std::lock_guard<std::mutex> g(BackendLock());
    return *BackendSlot();
}

void SetBackend(std::shared_ptr<IBackend> backend)
{
    std::lock_guard<std::mutex> g(BackendLock());
    BackendSlot() = backend ? std::move(backend) : std::make_shared<HeadlessBackend>();
}

HeadlessBackend& UseHeadlessBackend()
{
    auto b = std::make_shared<HeadlessBackend>();
    HeadlessBackend& ref = *b;
    SetBackend(std::move(b));
    return ref;
}

HeadlessBackend& Headless()
{
    {
        // The inner scope releases the lock before UseHeadlessBackend, whose SetBackend takes the
        // same non-recursive mutex; holding it there would deadlock.
        std::lock_guard<std::mutex> g(BackendLock());
        if (auto* h = dynamic_cast<HeadlessBackend*>(BackendSlot().get()))
            return *h;
    }
    return UseHeadlessBackend();
}

TEXTMETRIC HeadlessBackend::Metrics(const FontDesc& font)
{
    TEXTMETRIC tm{};
    if (IsSystemFont(font)) {
        tm.tmHeight = 16;
        tm.tmAscent = 13;
        tm.tmDescent = 3;
        tm.tmAveCharWidth = 7;
        tm.tmMaxCharWidth = 14;
        tm.tmWeight = 700;
        return tm;
    }
    const int h = font.height > 0 ? font.height : 1;
    tm.tmHeight = h + h / 5;
    tm.tmAscent = h;
    tm.tmDescent = h / 5;
    tm.tmInternalLeading = h / 5;
    // Integer division throughout: height 16 gives 80 / 11 = 7, or 8 when bold, and tmHeight 16 +
    // 3 = 19.
    tm.tmAveCharWidth = std::max(1, h * 5 / 11) + (font.weight >= 700 ? 1 : 0);
    tm.tmMaxCharWidth = tm.tmAveCharWidth * 2;
    tm.tmWeight = font.weight;
    tm.tmItalic = font.italic ? 1 : 0;
    tm.tmUnderlined = font.underline ? 1 : 0;
    return tm;
}

SIZE HeadlessBackend::Extent(const FontDesc& font, std::string_view text)
{
    const TEXTMETRIC tm = Metrics(font);
    long x = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) == 0x80)
            continue;  // continuation byte of a UTF-8 character
        if (c == '\t') {
            const long tab = 8L * tm.tmAveCharWidth;
            // Always moves on, even from a stop: at width 7 the stops are 56 apart, so x = 50 goes
            // to 56 and x = 56 to 112.
            x = (x / tab + 1) * tab;
        } else {
            x += tm.tmAveCharWidth;
        }
    }
    return SIZE{static_cast<LONG>(x), tm.tmHeight};
}

void HeadlessBackend::Painted(HWND, const DisplayList&) {}

void HeadlessBackend::RunModal(CDialog& dialog)
{
    // Copied first because the script may destroy the window; the later steps check this handle
    // before they go on.
    const HWND h = dialog.m_hWnd;
    if (!m_modalScripts.empty()) {
        // Taken off the queue before it runs, so a dialog opened inside the script gets the
        // following script.
        auto script = std::move(m_modalScripts.front());
        m_modalScripts.pop_front();
        script(dialog);
    } else {
        ++unscriptedModals;
    }
    if (::IsWindow(h) && !dialog.ModalEnded())
        MessageQueue::ForThisThread()->RunUntilIdle(100000);
    if (::IsWindow(h) && !dialog.ModalEnded())
        dialog.EndDialog(m_modalDefault);
}

int HeadlessBackend::MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type)
{
    int answer;
    if (!m_boxAnswers.empty()) {
        answer = m_boxAnswers.front();
        m_boxAnswers.pop_front();
    } else {
        switch (type & MB_TYPEMASK) {
        case MB_ABORTRETRYIGNORE:
            answer = IDABORT;
            break;
        case MB_YESNO:
        case MB_YESNOCANCEL:
            answer = IDYES;
            break;
        case MB_RETRYCANCEL:
            answer = IDRETRY;
            break;
        default:
            answer = IDOK;
        }
    }
    messageBoxes.push_back(MessageBoxRecord{owner, text, caption, type, answer});
    return answer;
}

bool HeadlessBackend::FileDialog(FileDialogRequest& request)
{
    std::string path;
    if (!m_fileAnswers.empty()) {
        path = std::move(m_fileAnswers.front());
        m_fileAnswers.pop_front();
    }
    request.chosenPath = path;
    // Recorded after chosenPath is set, so the record holds the answer too, with an empty path for
    // Cancel.
    fileDialogs.push_back(request);
    return !path.empty();
}

UINT HeadlessBackend::TrackPopupMenu(HMENU menu, UINT, POINT, HWND)
{
    poppedMenus.push_back(menu);
    if (m_menuAnswers.empty())
        return 0;
    UINT c = m_menuAnswers.front();
    m_menuAnswers.pop_front();
    return c;
}

bool HeadlessBackend::OpenUrl(const std::string& url)
{
    openedUrls.push_back(url);
    return true;
}

void HeadlessBackend::Beep(UINT type)
{
    beeps.push_back(type);
}

void HeadlessBackend::Help(HWND hwnd, const std::string& file, UINT command, DWORD_PTR data)
{
    helpCalls.push_back(HelpRecord{hwnd, file, command, data});
}

void HeadlessBackend::TrayIcon(DWORD, const NOTIFYICONDATA&) {}

// Clears only what was recorded: scripted answers still queued, the modal default and the cursor
// stay.
void HeadlessBackend::ClearRecords()
{
    messageBoxes.clear();
    fileDialogs.clear();
    openedUrls.clear();
    beeps.clear();
    helpCalls.clear();
    poppedMenus.clear();
    unscriptedModals = 0;
}

}  // namespace window
