#pragma once
// What every engine core's Init shares: it refuses while the engine runs, loads the "RULE"
// node into a fresh settings record and checks that the record can run (LoadRunnableNode of
// RuleNode.h), and tells a refusal as a diagnostic while keeping its reason for GetInitError.
//
//     bool XEngineCore::Init(serialize_utf8* rule) {
//         if (!BeginInit())  // EngineCore.h
//             return false;
//         XCore loaded;
//         if (const std::string why = LoadRunnableNode(rule, loaded, &XRunData::CheckRunnable);
//             !why.empty()) {
//             m_init.Refuse(why, __LINE__);
//             ...leave nothing to run...
//             return false;
//         }
//         ...
//     }
#include <string>
#include <utility>

// The reason the last Init of an engine core gave up, and the diagnostic that tells it.
class InitRefusal {
public:
    // `engine`: the core's class name; the diagnostic names it as its file and
    // "<engine>::Init" as its function.
    explicit InitRefusal(std::string engine)
        : m_engine(std::move(engine)), m_function(m_engine + "::Init") {}

    // Begins an Init: the last reason is cleared. While the engine's task has not ended
    // (`taskDone` false) the answer is false with the reason "the engine is running", and no
    // diagnostic: nothing may change under a running engine.
    bool Start(bool taskDone);

    // Keeps why the text is refused and sends it as a diagnostic from the line; false.
    bool Refuse(const std::string& why, int line);

    // Why the last Init gave up; "" after a successful one.
    const std::string& Why() const { return m_why; }

private:
    std::string m_engine;
    std::string m_function;
    std::string m_why;
};
