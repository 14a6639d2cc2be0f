// Service generators at the router simulator: a logged-in session whose target keeps every
// reply, so that each test also shows that the router took every command it was sent.
#pragma once

#include "ServiceGenTestSupport.h"
#include "SessionTestSupport.h"

#include <mutex>

namespace service_gen {

// A router target that keeps what the router answered.
class RecordingTarget : public CCommandTargetRouter {
public:
    HRESULT Send(const char* command, char* reply, DWORD size) override
    {
        const HRESULT hr = CCommandTargetRouter::Send(command, reply, size);
        if (reply && size) {
            std::lock_guard<std::mutex> hold(m_mutex);
            m_replies += reply;
        }
        return hr;
    }
    // The first answer line in which the router refused a command; empty when none.
    std::string Refused() const
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        for (const char* mark : {"% Invalid", "% Incomplete", "% Ambiguous", "% Unrecognized", "%Pool "}) {
            const size_t at = m_replies.find(mark);
            if (at != std::string::npos)
                return m_replies.substr(at, m_replies.find('\n', at) - at);
        }
        return {};
    }

private:
    mutable std::mutex m_mutex;
    std::string m_replies;
};

class SimServiceFixture : public qorv_test::SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        m_build = std::make_unique<ModelBuilder>(m_root.get());
        ASSERT_EQ(m_qorv->Login(&m_request, m_root.get(), &m_router), S_OK);
    }
    void TearDown() override
    {
        EXPECT_EQ(m_router.Refused(), "");
        m_router.Disconnect();
        m_build.reset();
        SessionFixture::TearDown();
    }
    void GoTo(QORV_STATE mode) { ASSERT_EQ(m_qorv->GoToState(&m_request, m_root.get(), &m_router, mode), S_OK); }
    // Runs op of service's generator in mode; what the router received from then on is Sent().
    HRESULT Run(CService* service, QORV_STATE mode, const Operation& op)
    {
        GoTo(mode);
        Mark();
        return op(*GeneratorOf(m_group, service), &m_request, m_root.get(), &m_router);
    }
    void Mark() { m_mark = m_sim->ReceivedLines().size(); }
    std::vector<std::string> Sent() const
    {
        const auto lines = m_sim->ReceivedLines();
        return std::vector<std::string>(lines.begin() + static_cast<long>(std::min(m_mark, lines.size())), lines.end());
    }
    // How many received lines begin with prefix.
    int Count(const std::string& prefix) const
    {
        const auto lines = m_sim->ReceivedLines();
        return static_cast<int>(
            std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
    }
    // The exec command answers with text (tried before the built-in commands).
    void Answer(const std::string& pattern, const std::string& text)
    {
        m_sim->AddCommand({routersim::Mode::User, routersim::Mode::Privileged}, pattern,
                          [text](routersim::Context& c, const std::vector<std::string>&) { c.Print(text); });
    }

    RecordingTarget m_router;
    std::unique_ptr<ModelBuilder> m_build;
    size_t m_mark = 0;
};

} // namespace service_gen
