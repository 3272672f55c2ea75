/*
 * Keeps one reason per Init attempt: Start clears it or sets the busy reason, and Refuse
 * overwrites it and reports.
 */
#include "rulecommon/engine/EngineInit.h"

#include "foundation/bindings/Msg.h"

bool InitRefusal::Start(bool taskDone) {
    m_why.clear();
    if (taskDone)
        return true;
    m_why = "the engine is running";
    return false;
}

bool InitRefusal::Refuse(const std::string& why, int line) {
    m_why = why;
    SendDiagnostic(m_engine.c_str(), m_function.c_str(), line, why.c_str());
    return false;
}
