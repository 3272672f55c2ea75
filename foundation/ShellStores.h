#pragma once
// What the rule-text functions use of the application shell: its map store and sample store
// (objects of the shell, reached across modules through these interfaces), the rules map, the
// list of rule strings and the item record of the rule tree.
//
// The pointers below are this module's: the shell sets its own at start-up, and every module
// that implements a rule has them set through the rule interface (InitMapHelper and the like).
// Each is set once and never cleared; the stores lock themselves.
#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "platform/runtime/PlatformRt.h"

class iRule;
class QImage;
enum RuleGUIId : int;

// The map store: texts kept enciphered under the digest key of their enciphered bytes.
class VARNEL_INTERFACE db_map {
public:
    virtual ~db_map() = default;
    // The text stored under the key (counting one use of it); "" when missing.
    virtual std::string ReadMapData(const std::string& key) = 0;
    // Stores the text and returns its 32-character key; "" when the text is refused.
    virtual std::string SaveMapData(const std::string& text) = 0;
    // Under the store's lock: one more use of the key's entry when the store holds it.
    virtual void CountTouchedKey(const std::string& key) = 0;
};

// The sample store: stored problem sets under their sample keys.
class VARNEL_INTERFACE db_sample {
public:
    virtual ~db_sample() = default;
    // Under the store's lock: true, and one more use, when the key is stored; else false.
    virtual bool AddRefSample(const std::string& key) = 0;
};

using RulesMap = std::map<RuleGUIId, iRule*>;

// The item data of a rule in the rule tree, as far as the rule-text functions fill it.
struct RuleItemData {
    std::string key;    // map key of the stored rule head
    std::wstring name;  // display name
    int type = 0;       // TX * 256 + TXE
    int flag = 0;
    int icon = 0;               // tile index in the icon strip
    std::vector<int> overlays;  // overlay tile indexes
};

extern std::atomic<db_map*> g_pDbMap;
extern std::atomic<db_sample*> g_pDbSample;
extern std::atomic<QImage*> g_pIconStrip;  // 20 x 20 tiles, row by row
extern std::atomic<RulesMap*> g_pRulesMap;
extern std::vector<std::string> g_RuleStrings;  // filled by CollectRuleStrings (UI thread)
