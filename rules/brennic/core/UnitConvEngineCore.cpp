/*
 * Connects the unit conversion search to the shared engine parts: Init checks a rule node and
 * prepares the run data, _StartRunning feeds passes to the run's worker loop, and MakeProblemSet
 * turns the store into the result. All of them work on m_RunData, so Init has to come before the
 * workers start.
 */
#include "rules/brennic/core/UnitConvEngineCore.h"

#include "foundation/bindings/Msg.h"
#include "foundation/records/RHData.h"
#include "foundation/tree/serialize_utf8.h"
#include "rulecommon/engine/RuleNode.h"
#include "rulecommon/engine/StoreProblemSet.h"

namespace {

constexpr const char* kSource = "UnitConvEngineCore";

}  // namespace

bool UnitConvEngineCore::Init(serialize_utf8* rule) {
    if (!BeginInit())
        return false;
    auto refuse = [this](const std::string& why) {
        m_init.Refuse(why, __LINE__);
        m_RunData.Prepare(UnitConvCore());  // a refused text leaves nothing to run
        return false;
    };
    UnitConvCore loaded;
    // LoadRuleNode returns the reason for a failure; an empty text means that the record was
    // loaded.
    if (const std::string why = LoadRuleNode(rule, loaded); !why.empty())
        return refuse(why);
    const int wanted = loaded.m_RHData.wanted.load();
    if (wanted < 0 || wanted > RHData::kMaxWanted)
        return refuse("the problem count is out of range");
    m_RunData.Prepare(loaded);
    if (m_RunData.DroppedUnits() > 0) {
        const std::string note =
            std::to_string(m_RunData.DroppedUnits()) + " units without a usable rate are left out";
        SendDiagnostic(kSource, "UnitConvEngineCore::Init", __LINE__, note.c_str());
    }
    return true;
}

void UnitConvEngineCore::_StartRunning() {
    std::vector<UnitRowSearch> rows = m_RunData.MakeSearches();
    // The lambda holds the rows by reference, so they must outlive the loop's run; each pass
    // continues on the same copies.
    m_RunData.m_Loop.Run([this, &rows] { return m_RunData.NextProblem(rows); });
}

ProblemSet UnitConvEngineCore::MakeProblemSet() {
    return MakeStoreProblemSet(
        m_RunData.m_SaveData, m_RunData.m_RHData, m_RunData.m_Loop.End(), kTemplate, true,
        [this](const std::wstring& question) { return GetWeight(question); });
}
