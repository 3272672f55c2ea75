#pragma once
// ZZSEngine: the generation engine of the integer rule. The rule creates it with the "RULE"
// node of the settings text that came back from the service (Init), the iEngine machinery
// runs its worker body on the pools until the run's limit of distinct problems exists, the
// workers find nothing more or the run is stopped, and Output writes the problems into a
// block of cells.
//
// Init re-checks the settings text (ZZSRunData::CheckRunnable): a text that cannot be run is
// refused with a diagnostic and makes no problems. GetInitError says why.
//
// Output: the store is brought to the wanted count (SaveData::Prune; below it the shell is
// asked whether repeats are allowed), then every problem becomes a cell of the template of
// the problem type: TX 0 / TXE 0 "ZZSTemplete", TX 0 / TXE 1 "ZZSTianShuTemplete", TX 1 /
// TXE 0 "ZZSShuShiTemplete", TX 1 / TXE 1 "ZZSShuShiTianShuTemplete", TX 2 "ZZSTemplete"
// with one number of every answer replaced by the fill text. Without a block of the caller's
// a block of its own is titled, stored as the rule's sample under the sample key (when one is
// given) and handed to the shell (MSG_SUBJECTS_READY, a synchronous send). When the run was
// not stopped and fewer than wanted were made, the user is told how many different problems
// the rule allows.
//
// Destroyed only through iEngine::Destroy.
#include <string>

#include "rulecommon/iEngine.h"
#include "rules/kaldur/ZZSRunData.h"

class ZZSEngine : public iEngine {
public:
    explicit ZZSEngine(iTivolkProxy* pools = nullptr);

    bool Init(serialize_utf8* rule) override;
    void Output(std::wstring title, std::string sampleKey, CellDataOneSet* block) override;
    // The fill-in boxes of the question (3 each) + (steps + brackets + 1 for TX 2), the
    // latter three times over in the column form.
    int GetWeight(std::wstring text) override;
    // GenerateStep until it finds nothing more, the limit is produced, or the run is stopped
    // or finished; then the run is finished. Integers thrown by the number kinds end one
    // attempt, never the worker.
    void _StartRunning() override;
    // The count is held to 0 to RHData::kMaxWanted, the problem counts a rule may ask for.
    void SetWanted(int n) override;

    // The cell template of a problem type.
    static std::wstring TemplateName(const TiType& type);
    // Why the last Init refused its text; "" after a successful one.
    const std::string& GetInitError() const { return m_initError; }

    ZZSRunData& GetRunData() { return m_RunData; }

protected:
    ~ZZSEngine() override = default;

private:
    ZZSRunData m_RunData;
    std::string m_initError;
    std::atomic<bool> m_started{false};  // the first worker of the run has begun
};
