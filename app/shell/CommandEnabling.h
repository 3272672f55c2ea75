#pragma once
// The enabling of the rule frame's and the problem-set frame's commands without their widgets.
//
// On every tick of the main frame's 100 ms timer each frame reads what its commands depend on
// into a small record (flags, counts and the shown rule's answers: cheap reads). A
// CommandRefresh decides the commands' states from the record and applies them to the buttons
// only when the record differs from the one it last applied, so a tick where nothing changed
// costs the reads and one comparison, and a button still follows its dependency on the next
// tick after the change.
//
// The rule frame (RightRuleFrame.h):
//   "生成题目" / "增加题目"  the rule can start / add, and generation is allowed: the service is
//                           connected and ready, no generation request is pending, the core
//                           queue is idle
//   "停止生成"              the rule can stop and the core queue is busy
//   "保存规则"              the rule can be saved
//   "导出规则"              a rule is shown and the rule files' export is there
//   "导入规则"              the rule files' import is there
//   running                 what the shown rule's UpdateByRunning gets: 1 while the core queue is
//                           busy or the service is not ready, else 0
// Without a rule head every command of the rule is off (import stays as its hook says).
//
// The problem-set frame (RightSubjectFrame.h), with a page ("页面设置" is always on):
//   "反向选择"  the active block has cells          "删除题目"  cells are selected
//   "随机排序", "导出题目", "打印输出"  the page has a data block and no generation runs
//   "显示答案", "保存题目"  the page has a data block
//   "全屏显示"  no generation runs
// Without a page every one of these is off.
//
// Threads: UI thread.
#include <functional>
#include <optional>
#include <utility>

#include "rulecommon/engine/RuleIds.h"

struct RuleCommandInputs {
    bool head = false;           // the rule view and its head exist
    RuleGUIId rule = RULE_NONE;  // the shown rule
    bool canNew = false;         // the shown rule's own answers
    bool canAdd = false;
    bool canStop = false;
    bool canSave = false;
    bool ready = false;     // the service client is connected and ready
    bool pending = false;   // a generation request waits for its answer
    bool busy = false;      // the core queue runs a generation
    bool exporter = false;  // the rule files' export and import are there
    bool importer = false;

    bool operator==(const RuleCommandInputs&) const = default;
};

struct RuleCommandStates {
    bool generate = false;
    bool add = false;
    bool stop = false;
    bool save = false;
    bool exportRule = false;
    bool importRule = false;
    int running = 1;

    bool operator==(const RuleCommandStates&) const = default;
};

RuleCommandStates DecideRuleCommands(const RuleCommandInputs& in);

struct PageCommandInputs {
    bool page = false;        // the page control exists
    bool canReverse = false;  // the active block is a data block with cells
    bool selected = false;    // the active block has selected cells
    bool data = false;        // the page has a data block
    bool generationRuns = false;

    bool operator==(const PageCommandInputs&) const = default;
};

struct PageCommandStates {
    bool reverseSelect = false;
    bool deleteItems = false;
    bool randOrder = false;
    bool showAnswers = false;
    bool fullScreen = false;
    bool saveSet = false;
    bool exportSet = false;
    bool printSet = false;

    bool operator==(const PageCommandStates&) const = default;
};

PageCommandStates DecidePageCommands(const PageCommandInputs& in);

// Decides and applies a frame's command states when their inputs changed.
template <class Inputs, class States>
class CommandRefresh {
public:
    using Decide = States (*)(const Inputs&);
    using Apply = std::function<void(const States&)>;

    CommandRefresh(Decide decide, Apply apply) : decide_(decide), apply_(std::move(apply)) {}

    // Applies the states of `now` the first time and whenever `now` differs from the inputs
    // last applied; true when it applied them.
    bool Tick(const Inputs& now) {
        if (applied_ && *applied_ == now)
            return false;
        applied_ = now;
        apply_(decide_(now));
        return true;
    }

private:
    Decide decide_;
    Apply apply_;
    std::optional<Inputs> applied_;
};
