/*
 * Carries router commands to a target's own Send and keeps what each configuration run came to.
 * ChangeSteps plans a change from the new text and the router's listing; SendChange carries it out
 * and walks back the steps already taken when one fails. The checks before sending, the reading of
 * refusals and the record of commands are helpers for derived targets to call around their own
 * transfer. Three locks divide the state: the recursive m_connectionLock orders the traffic,
 * m_refusalLock guards results, counters and the stop state, and m_recordLock guards the listing
 * and the borrowed pointers.
 */
#include "Cmdengine/CommandTarget.h"

#include "Cmdengine/CommandArgs.h"
#include "Cmdengine/FormText.h"
#include "Cmdengine/RouterRefusal.h"
#include "Cmdengine/SetupLines.h"
#include "Linkwire/ReplyMatcher.h"
#include "Platform/Path.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

// Matches substrings anywhere in the piece, so "no service password-encryption" counts as well. A
// needless match costs no more than a pause in the transcript.
bool PieceMayHoldSecret(std::string_view piece)
{
    for (const char* word : {"username", "password", "enable", "secret"}) {
        if (piece.find(word) != std::string_view::npos)
            return true;
    }
    return false;
}

// Commands the router targets of this process have had answered (CommandsSentToRouters).
std::atomic<uint64_t> g_commandsSent{0};

// The router's words as they may be shown: control characters and bytes beyond ASCII left out,
// credentials masked, cut at cmdengine::kLongestRefusalWords.
std::string ShownWords(std::string_view words)
{
    std::string plain;
    for (const char c : words) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7f)
            plain += c;
    }
    // Masking comes before the cut, so the masker sees the whole text and not a credential with
    // its keyword or tail cut away. With the dots a shortened text is 163 characters long.
    std::string shown = cmdengine::MaskCredentials(plain);
    if (shown.size() > cmdengine::kLongestRefusalWords) {
        shown.resize(cmdengine::kLongestRefusalWords);
        shown += "...";
    }
    return shown;
}

} // namespace

uint64_t cmdengine::CommandsSentToRouters() { return g_commandsSent.load(); }

namespace {

// A line without its line end and trailing blanks.
std::string_view Bare(std::string_view line)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    return line;
}

bool Indented(std::string_view line) { return !line.empty() && (line[0] == ' ' || line[0] == '\t'); }

// Whether line is taken or starts with it and a blank.
bool Names(std::string_view line, std::string_view taken)
{
    return !taken.empty() && cmdengine::formtext::LeadsWith(line, taken);
}

} // namespace

cmdengine::TakenBack cmdengine::TakenBackBy(std::string_view taken, std::string_view listing)
{
    TakenBack found;
    taken = Bare(taken);
    bool under = false, sendable = true;
    while (!listing.empty()) {
        const size_t end = listing.find('\n');
        const std::string_view line = Bare(listing.substr(0, end));
        listing.remove_prefix(end == std::string_view::npos ? listing.size() : end + 1);
        if (Indented(line)) {
            if (under) {
                sendable = sendable && SUCCEEDED(CheckListedLine(line));
                found.putBack += std::string(line) + "\r\n|";
            }
            continue;
        }
        under = Names(line, taken);
        if (!under)
            continue;
        sendable = sendable && SUCCEEDED(CheckListedLine(line));
        found.putBack += std::string(line) + "\r\n|";
        found.lacks += std::string(line) + "\n";
    }
    // One unsendable line drops the whole put-back, since a section restored in part would differ
    // from the old form. The lacks text stays, so SendChange can still report what is missing.
    if (!sendable)
        found.putBack.clear();
    if (!found.putBack.empty())
        found.putBack.pop_back();
    if (!found.lacks.empty())
        found.lacks.pop_back();
    return found;
}

std::vector<cmdengine::ChangeStep> cmdengine::ChangeSteps(std::string_view text, std::string_view listing)
{
    constexpr std::string_view kNo = "no ";
    // For "no access-list 1", "access-list 1 permit any" and "access-list 1 deny any", the first
    // step's undo is the listed old lines, the second's is "no access-list 1" and the third's is
    // empty. Undone from the last, the new list is removed once and then the old one is written
    // back.
    std::vector<ChangeStep> steps;
    // the withdrawals so far, and whether a line of theirs was written anew since
    std::vector<std::pair<std::string, bool>> taken;
    while (!text.empty()) {
        // A piece takes the whole run of CR and LF after it, so "a\r\n\r\nb" gives "a\r\n\r\n" and
        // "b". A "|" ends a piece too, but is dropped.
        size_t end = text.find_first_of("\r\n|");
        while (end != std::string_view::npos && end < text.size() && (text[end] == '\r' || text[end] == '\n'))
            ++end;
        std::string_view raw = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end);
        if (!text.empty() && text[0] == '|')
            text.remove_prefix(1);
        const std::string_view line = Bare(raw);
        // Blank text that comes before any step becomes a step of its own with nothing to undo.
        if (line.find_first_not_of(" \t") == std::string_view::npos) {
            if (!steps.empty())
                steps.back().piece += raw;
            else if (!raw.empty())
                steps.push_back({std::string(raw), {}, {}});
            continue;
        }
        ChangeStep step{std::string(raw), {}, {}};
        // Only a "no " in the first column counts as a withdrawal. An indented one passes both
        // branches and gets no undo, because the section's global line already covers it.
        if (line.substr(0, kNo.size()) == kNo) {
            const std::string_view what = Bare(line.substr(kNo.size()));
            TakenBack held = TakenBackBy(what, listing);
            step.undo = std::move(held.putBack);
            step.lacks = std::move(held.lacks);
            taken.emplace_back(std::string(line), false);
        } else if (!Indented(line)) {
            auto by = std::find_if(taken.begin(), taken.end(), [&](const auto& t) {
                return Names(line, std::string_view(t.first).substr(kNo.size()));
            });
            if (by == taken.end())
                step.undo = "no " + std::string(line) + "\r\n";
            else if (!by->second)
                step.undo = by->first + "\r\n";
            if (by != taken.end())
                by->second = true;
        }
        steps.push_back(std::move(step));
    }
    return steps;
}

CCommandTarget::CCommandTarget() = default;
CCommandTarget::~CCommandTarget() = default;

// Without an override, these two fail, while the other defaults below report success and send
// nothing.
HRESULT CCommandTarget::Disconnect() { return E_FAIL; }
HRESULT CCommandTarget::UseDebugFile(const char*, const char*) { return E_FAIL; }
HRESULT CCommandTarget::GetPrompt(CString&) { return S_OK; }
HRESULT CCommandTarget::SetPrompt(const char*) { return S_OK; }

HRESULT CCommandTarget::SetNotifyCallback(ROUTER_NOTIFY_CALLBACK callback, DWORD_PTR)
{
    return callback ? S_OK : E_POINTER;
}

HRESULT CCommandTarget::SendWhole(const char* command, std::string& reply)
{
    constexpr DWORD kOtherReply = 256 * 1024;
    reply.clear();
    std::vector<char> buffer(kOtherReply, '\0');
    const HRESULT hr = Send(command, buffer.data(), kOtherReply);
    // The buffer starts zeroed and the length is bounded, so a Send that writes nothing gives an
    // empty reply. The reply is filled in on failure too, so the code returned has to be looked at
    // first.
    reply.assign(buffer.data(), ::strnlen(buffer.data(), kOtherReply));
    return hr;
}

HRESULT CCommandTarget::WaitForGreeting(DWORD)
{
    return S_OK;
}

HRESULT CCommandTarget::WaitUntilAnswered(DWORD, DWORD)
{
    return S_OK;
}

HRESULT CCommandTarget::SetTimeout(DWORD, DWORD* old)
{
    if (old)
        *old = 0;
    return S_OK;
}

HRESULT CCommandTarget::CancelCommand() { return S_OK; }
HRESULT CCommandTarget::UncancelCommand() { return S_OK; }

HRESULT CCommandTarget::LockConnection()
{
    // The mutex is recursive: a thread that holds it may enter again, as SendChange does through
    // MultiSend, but must unlock once for each lock.
    m_connectionLock.lock();
    return S_OK;
}

HRESULT CCommandTarget::UnlockConnection()
{
    m_connectionLock.unlock();
    return S_OK;
}

HRESULT CCommandTarget::MultiSend(const char* commands, char* out, DWORD outSize, const char* delimiters)
{
    if (!commands || !out)
        return E_POINTER;
    if (outSize == 0)
        return E_INVALIDARG;
    out[0] = '\0';
    const std::string_view text(commands);
    // An empty delimiter string, unlike null, means no cutting at all: the text goes as one piece.
    const std::string_view cuts = delimiters ? std::string_view(delimiters) : std::string_view("|");
    std::vector<char> reply(MULTISEND_REPLY_SIZE);
    size_t used = 0;
    HRESULT hr = S_OK;

    size_t start = 0;
    // When no cut is left, end is the text's size and start moves one past it, which ends the
    // loop. For "a|b" start goes 0, 2, 4.
    while (start <= text.size()) {
        size_t end = cuts.empty() ? std::string_view::npos : text.find_first_of(cuts, start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string piece(text.substr(start, end - start));
        start = end + 1;
        if (piece.empty())
            continue;

        // Pause, send and resume as one step under the lock, so no other thread resumes the
        // transcript while a credential is on the line.
        CConnectionLock hold(this);
        if (PieceMayHoldSecret(piece))
            UseDebugFile(0);
        reply[0] = '\0';
        hr = Send(piece.c_str(), reply.data(), MULTISEND_REPLY_SIZE);
        if (hr == CMDTARGET_E_REFUSED)
            UseDebugFile(1); // the router answered in full: nothing of the piece is still to come
        if (FAILED(hr))
            return hr; // a transcript paused for an unanswered piece stays paused
        UseDebugFile(1);
        const size_t len = ::strnlen(reply.data(), MULTISEND_REPLY_SIZE);
        // The strict comparison keeps a byte for the NUL: with outSize 10 and 4 used, a reply of 5
        // fits and one of 6 is left out. A shorter reply after it may still be added, so out can
        // have gaps.
        if (used + len < outSize) {
            std::memcpy(out + used, reply.data(), len);
            used += len;
            out[used] = '\0';
        }
    }
    return hr;
}

HRESULT CCommandTarget::ImportConfigFile(const char* path)
{
    if (!path)
        return E_POINTER;
    const std::string resolved = platform::ResolvePath(path);
    const int fd = ::open(resolved.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return E_FAIL;
    char block[1025];
    HRESULT hr = S_OK;
    for (;;) {
        // A read may return less than asked, so the block is filled until it holds 1024 bytes or
        // the file ends. A file of 2500 bytes goes as 1024, 1024 and 452; one of 2048 bytes ends
        // on an empty third block. The array's extra byte is for the NUL.
        size_t got = 0;
        while (got < 1024) {
            const ssize_t n = ::read(fd, block + got, 1024 - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                hr = E_FAIL;
                break;
            }
            if (n == 0)
                break;
            got += static_cast<size_t>(n);
        }
        // A read error drops the bytes gathered for this block, though earlier blocks have already
        // gone.
        if (FAILED(hr) || got == 0)
            break;
        block[got] = '\0';
        hr = Send(block, nullptr, 0);
        if (FAILED(hr) || got < 1024)
            break;
    }
    ::close(fd);
    return hr;
}

HRESULT CCommandTarget::GetRefusedCommand(CString& line)
{
    std::lock_guard<std::mutex> hold(m_refusalLock);
    line = m_refused ? m_refusedLine.c_str() : "";
    return m_refused ? S_OK : S_FALSE;
}

HRESULT CCommandTarget::GetRefusalWords(CString& words)
{
    std::lock_guard<std::mutex> hold(m_refusalLock);
    // A refusal can be on record without words, for instance when nothing printable was left of
    // them; that answers S_FALSE here while GetRefusedCommand answers S_OK.
    const bool known = m_refused && !m_refusalWords.empty();
    words = known ? m_refusalWords.c_str() : "";
    return known ? S_OK : S_FALSE;
}

HRESULT CCommandTarget::GetLacking(CString& lines)
{
    std::lock_guard<std::mutex> hold(m_refusalLock);
    std::string text;
    for (const std::string& line : m_lacking)
        text += (text.empty() ? "" : "\n") + line;
    lines = text.c_str();
    return m_lacking.empty() ? S_FALSE : S_OK;
}

void CCommandTarget::NoteLacking(std::string_view line)
{
    std::string masked = cmdengine::MaskCredentials(line);
    std::lock_guard<std::mutex> hold(m_refusalLock);
    // Duplicates are compared after masking, so lines that read alike once masked are kept once.
    if (std::find(m_lacking.begin(), m_lacking.end(), masked) == m_lacking.end())
        m_lacking.push_back(std::move(masked));
}

HRESULT CCommandTarget::SendChange(const std::vector<cmdengine::ChangeStep>& steps)
{
    // Held from the first step to the last put-back, so no other thread that takes this lock can
    // send between the old form's removal and its return.
    CConnectionLock hold(this);
    std::vector<char> reply(MULTISEND_REPLY_SIZE);
    // Counts the steps that were taken, so after a failure it is also the index of the step that
    // failed.
    size_t went = 0;
    HRESULT hr = S_OK;
    for (; went < steps.size(); ++went) {
        reply[0] = '\0';
        if (FAILED(hr = Send(steps[went].piece.c_str(), reply.data(), MULTISEND_REPLY_SIZE)))
            break;
    }
    DWORD device = 0;
    // Only a router is walked back. A file, or a target whose type cannot be read, keeps what was
    // already written.
    if (SUCCEEDED(hr) || FAILED(GetDeviceType(&device)) || device != DEVICE_TYPE_ROUTER)
        return hr;
    // Unanswered, the step may have been carried out, and nothing more can be told to go.
    const bool unanswered = IsNoAnswer(hr) || hr == E_ABORT;
    bool stopped = false;
    {
        std::lock_guard<std::mutex> lock(m_refusalLock);
        // The stop is lifted for the put-backs, since a stopped run's sends answer a refusal
        // without sending. Raising m_puttingBack keeps a refused put-back from replacing the run's
        // own refused command in ReadRefusal.
        stopped = m_stopped && m_stopDepth > 0 && m_stopOwner == std::this_thread::get_id();
        m_stopped = false;
        ++m_puttingBack;
    }
    // Last first: the new form's lines that went are taken back, then each old form is put back
    // (what named it after what it names). Once a put-back fails, what the router holds is not
    // known and nothing more goes.
    bool lost = unanswered;
    // If step 2 is refused, steps 1 and 0 are undone, as step 2 changed nothing. If step 2 goes
    // unanswered, the walk starts at step 2 itself, and with lost already set it sends nothing and
    // only notes what is lacking.
    for (size_t i = unanswered ? went + 1 : went; i-- > 0;) {
        const cmdengine::ChangeStep& step = steps[i];
        if (!lost && !step.undo.empty()) {
            reply[0] = '\0';
            if (SUCCEEDED(MultiSend(step.undo.c_str(), reply.data(), MULTISEND_REPLY_SIZE)))
                continue;
            lost = true;
        }
        // Reached when the put-back failed, was given up or could not be built. A new form has an
        // empty lacks, so nothing is noted for it. A missing undo alone does not set lost, and
        // earlier steps are still put back.
        for (std::string_view rest = step.lacks; !rest.empty();) {
            const size_t end = rest.find('\n');
            if (end != 0)
                NoteLacking(rest.substr(0, end));
            rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_refusalLock);
        --m_puttingBack;
        // The run becomes stopped again only if it was before, so that its later sends are held
        // back as they would have been without the put-backs.
        if (stopped)
            m_stopped = true;
    }
    // This is still the failing step's code; how the put-backs went shows only in GetLacking.
    return hr;
}

HRESULT CCommandTarget::GetUnsent(CString& what)
{
    std::lock_guard<std::mutex> hold(m_refusalLock);
    what = m_unsent.c_str();
    return m_unsent.empty() ? S_FALSE : S_OK;
}

void CCommandTarget::NoteUnsent(std::string_view what)
{
    std::lock_guard<std::mutex> hold(m_refusalLock);
    if (m_unsent.empty())
        m_unsent = what;
}

HRESULT CCommandTarget::GetLeft(CString& lines)
{
    std::lock_guard<std::mutex> hold(m_refusalLock);
    std::string text;
    for (const std::string& line : m_leftLines)
        text += (text.empty() ? "" : "\n") + line;
    lines = text.c_str();
    return m_leftLines.empty() ? S_FALSE : S_OK;
}

void CCommandTarget::NoteLeft(std::string_view line)
{
    // a user's name is shown: it tells which account stayed
    std::string masked = cmdengine::MaskSecrets(line);
    std::lock_guard<std::mutex> hold(m_refusalLock);
    if (std::find(m_leftLines.begin(), m_leftLines.end(), masked) == m_leftLines.end())
        m_leftLines.push_back(std::move(masked));
}

void CCommandTarget::ForgetLeft()
{
    std::lock_guard<std::mutex> hold(m_refusalLock);
    m_leftLines.clear();
}

void CCommandTarget::ResumeAfterRefusal()
{
    std::lock_guard<std::mutex> hold(m_refusalLock);
    // Only the thread that owns the run can lift its stop; from another thread the call changes
    // nothing.
    if (m_stopDepth > 0 && m_stopOwner == std::this_thread::get_id())
        m_stopped = false;
}

HRESULT CCommandTarget::CheckSendable(std::string_view command)
{
    bool typed = false;
    {
        // The counter is read in a short scope of its own because NoteUnsent below takes the same
        // lock, which is not recursive and would deadlock if still held.
        std::lock_guard<std::mutex> hold(m_refusalLock);
        typed = m_typed > 0;
    }
    if (!typed) {
        const std::string line = LineWithEmptyValue(command);
        if (!line.empty()) {
            NoteUnsent(cmdengine::ShownLineStart(line));
            return E_INVALIDARG;
        }
    }
    if (!linkwire::ReplyMatcher::LinesFit(command)) {
        NoteUnsent(cmdengine::LongLineStart(command, linkwire::ReplyMatcher::kLongestLine));
        return ROUTER_E_LINE_TOO_LONG;
    }
    return S_OK;
}

HRESULT CCommandTarget::ReadRefusal(std::string_view command, std::string_view reply, std::string* refused)
{
    // Most work is avoided here for a reply without a marker, before the lock is taken.
    if (!cmdengine::HoldsRefusalMarker(reply))
        return S_OK;
    std::lock_guard<std::mutex> hold(m_refusalLock);
    if (m_allowed > 0)
        return S_OK;
    for (const cmdengine::Refusal& refusal : cmdengine::Refusals(command, reply)) {
        // A harmless refusal is skipped, not taken as the verdict, so a real one later in the same
        // reply is still found. The first real one is recorded and ends the search.
        if (cmdengine::IsHarmlessRefusal(refusal.line))
            continue;
        if (refused)
            *refused = cmdengine::MaskCredentials(refusal.line);
        if (m_puttingBack > 0)
            return CMDTARGET_E_REFUSED;  // a put-back's: the run's refused command stays
        m_refused = true;
        m_refusedLine = cmdengine::MaskCredentials(refusal.line);
        m_refusalWords = ShownWords(refusal.words);
        if (m_stopDepth > 0 && m_stopOwner == std::this_thread::get_id())
            m_stopped = true;
        return CMDTARGET_E_REFUSED;
    }
    return S_OK;
}

bool CCommandTarget::PuttingBack()
{
    std::lock_guard<std::mutex> hold(m_refusalLock);
    return m_puttingBack > 0;
}

void CCommandTarget::KeepRunListing(std::string listing)
{
    std::lock_guard<std::mutex> hold(m_recordLock);
    m_runListing = std::move(listing);
}

std::string CCommandTarget::RunListing()
{
    std::lock_guard<std::mutex> hold(m_recordLock);
    return m_runListing;
}

void CCommandTarget::RecordSent(std::vector<std::string>* into)
{
    std::lock_guard<std::mutex> hold(m_recordLock);
    // The vector stays the caller's and has to outlive its use here, until null or another one is
    // set. The pointer given to LeaveAsTheyAre is borrowed in the same way.
    m_record = into;
}

void CCommandTarget::LeaveAsTheyAre(cmdengine::LeftAsTheyAre* lines)
{
    std::lock_guard<std::mutex> hold(m_recordLock);
    m_left = lines;
}

std::string CCommandTarget::LeftOut(std::string_view command)
{
    std::vector<std::string> heldBack;
    std::string out;
    {
        // Pass runs under m_recordLock, and the held-back sections are noted after its release, so
        // this lock and m_refusalLock are not nested here.
        std::lock_guard<std::mutex> hold(m_recordLock);
        out = m_left ? m_left->Pass(command, &heldBack) : std::string(command);
    }
    // a section of the owner's the run would have removed stays, and is told
    for (const std::string& section : heldBack)
        NoteLeft(section);
    return out;
}

void CCommandTarget::NoteSent(std::string_view command)
{
    // Counts the command for the whole process, whether or not this target is recording.
    g_commandsSent.fetch_add(1);
    std::lock_guard<std::mutex> hold(m_recordLock);
    if (m_record)
        m_record->emplace_back(command);
}

bool CCommandTarget::StoppedByRefusal()
{
    std::lock_guard<std::mutex> hold(m_refusalLock);
    return m_stopped && m_stopDepth > 0 && m_stopOwner == std::this_thread::get_id();
}

CCountedScope::CCountedScope(CCommandTarget* target, int CCommandTarget::*counter)
    : m_target(target), m_counter(counter)
{
    // The connection lock comes first and is kept for the whole scope, so the raised counter
    // applies to this thread's traffic alone.
    m_target->LockConnection();
    std::lock_guard<std::mutex> hold(m_target->m_refusalLock);
    ++(m_target->*m_counter);
}

CCountedScope::~CCountedScope()
{
    {
        // The counter goes down before the connection is released; in the other order a waiting
        // thread could send while this scope's exception still applied.
        std::lock_guard<std::mutex> hold(m_target->m_refusalLock);
        --(m_target->*m_counter);
    }
    m_target->UnlockConnection();
}

CRefusalStop::CRefusalStop(CCommandTarget* target) : m_target(target)
{
    std::lock_guard<std::mutex> hold(m_target->m_refusalLock);
    const auto self = std::this_thread::get_id();
    // m_owner stays false on this path, so the destructor leaves the other thread's depth and stop
    // alone.
    if (m_target->m_stopDepth > 0 && m_target->m_stopOwner != self)
        return; // another thread's run: this one does not stop
    m_owner = true;
    // Only the outermost run clears the earlier results; a nested one just raises the depth. The
    // lines noted as left are not cleared here, as ForgetLeft does that separately.
    if (m_target->m_stopDepth++ == 0) {
        m_target->m_stopOwner = self;
        m_target->m_stopped = false;
        m_target->m_refused = false;
        m_target->m_refusedLine.clear();
        m_target->m_refusalWords.clear();
        m_target->m_unsent.clear();
        m_target->m_lacking.clear();
    }
}

CRefusalStop::~CRefusalStop()
{
    if (!m_owner)
        return;
    std::lock_guard<std::mutex> hold(m_target->m_refusalLock);
    // The end of the outermost run frees the ownership and the stop but keeps the refused line,
    // the words and the lacking lines, so callers can read them until the next run begins.
    if (--m_target->m_stopDepth == 0) {
        m_target->m_stopOwner = std::thread::id();
        m_target->m_stopped = false;
    }
}
