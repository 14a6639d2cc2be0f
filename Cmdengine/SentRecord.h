// Keeps what a command target sends for a scope. Internal to the engine.
#pragma once

#include "Cmdengine/CommandTarget.h"

#include <string>
#include <vector>

namespace cmdengine {

class SentRecord {
public:
    // Records nothing unless on. What was sent goes into unsettled (when given) at the end of the
    // scope, unless settled before.
    SentRecord(CCommandTarget* target, bool on, std::vector<std::string>* unsettled = nullptr)
        : m_target(on ? target : nullptr), m_unsettled(unsettled)
    {
        if (m_target)
            m_target->RecordSent(&m_sent);
    }
    ~SentRecord()
    {
        Stop();
        if (m_unsettled)
            m_unsettled->insert(m_unsettled->end(), m_sent.begin(), m_sent.end());
    }
    SentRecord(const SentRecord&) = delete;
    SentRecord& operator=(const SentRecord&) = delete;
    // What was sent so far; the record goes on.
    std::vector<std::string> Lines()
    {
        if (!m_target)
            return m_sent;
        m_target->RecordSent(nullptr);
        std::vector<std::string> lines = m_sent;
        m_target->RecordSent(&m_sent);
        return lines;
    }
    const std::vector<std::string>& Stop()
    {
        if (m_target)
            m_target->RecordSent(nullptr);
        m_target = nullptr;
        return m_sent;
    }
    // What was sent is settled: it goes nowhere at the end of the scope.
    void Settle() { m_unsettled = nullptr; }

private:
    CCommandTarget* m_target;
    std::vector<std::string>* m_unsettled;
    std::vector<std::string> m_sent;
};

}  // namespace cmdengine
