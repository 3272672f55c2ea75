#pragma once
// The rule head: the panel at the top of the program's rule view. It shows what every rule
// shares (title with grade and class, problem type, difficulty, problems per generation),
// loads the rule family, owns the rules map, and hosts the panel of the rule it shows below
// its own controls. As an iRule it stands for the shown rule: most operations are forwarded
// to it.
//
// Life
// - Built by the program's rule view with the view as parent; Create builds nothing new but
//   initialises the panel (dialog 8046) and loads the rule family from the program folder
//   (libTalvery.so, platform/talvery/Talvery.h). The family's rules are made as children of
//   the head; the head passes its rules map to itself and to every rule (InitRulesMapHelper).
//   From the family's engine factories (Talvery's "GetEngineFactories", each kept only when it
//   makes the engines of its own rule's id) the head makes the factory map
//   (rulecommon/engine/EngineFactoryMap.h) and hands it to every factory, later with the map
//   store (iEngineFactory::InitShellHelpers): through it the combiners' engines make the
//   engines of the rules they combine. A family without factories gives an empty map.
// - A failure to load the family, a missing entry point or a family without map shows one
//   error box ("Talvery.dll 加载出错", "动态库创建函数未找到！", "动态库销毁函数未找到！",
//   "创建RuleMap失败！") and the head goes on without rules: nothing can be shown, and the
//   stores handed over afterwards reach only the head's own module.
// - The head that made the module's rules map destroys the family when it is destroyed, and the
//   module's rules map pointer is cleared then (it would point at freed memory); before that
//   every factory is handed a null factory map. Another head of the same module uses that map
//   and never destroys it.
// - Starts collapsed: the family's panels are hidden as they arrive, and the shown rule's
//   panel stays hidden until the collapse button (8012) is pressed; expanded, it sits below
//   the head's own controls (MoveWindow), so the two never overlap. Collapsing, expanding, and
//   a child's request (an event of type kRequestLayoutEvent sent or posted to the head) emit
//   LayoutRequested, on which the parent lays its children out again (GetDlgRect, MoveWindow).
// - Choosing a grade refills the class list and the controls from the members; the title and
//   count typed so far are read into the members first, so they stay.
//
// Rule texts and keys: a rule text is "RULE" with "RH" (the head record) and "CORE" (the rule's
// settings). Every text the head produces has its "CORE" stored in the module's map store and
// the core's key in the record's "COREMD6"; without a map store nothing can be produced. A
// core whose row data.db refuses still reads in this run, so a rule can be generated with a
// full disk; what keeps a rule for good (the rule tree's save, SaveRuleTreeToMap) checks that
// its rows are written.
//
// User-interface thread only; the rules map is filled once, in Create, and read without a lock
// by the program's core thread afterwards.
#include <QEvent>
#include <QWidget>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/records/RHData.h"
#include "rulecommon/engine/EngineFactoryMap.h"
#include "rulecommon/interface/RowMessage.h"  // kRequestLayoutEvent
#include "rulecommon/interface/iRule.h"
#include "rulecommon/ostrel/OstrelApi.h"

class AutoWidthComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
struct CatalogTplg;

// The control ids of dialog 8046 (each control's object name is its id as text).
enum RuleHeadControl : int {
    IDC_RH_TITLE = 8011,
    IDC_RH_COLLAPSE = 8012,
    IDC_RH_TITYPE = 8071,
    IDC_RH_TITYPE_LABEL = 8080,
    IDC_RH_ICON = 8079,
    IDC_RH_GRADE = 8081,
    IDC_RH_CLASS = 8082,
    IDC_RH_DIFFICULTY = 8087,
    IDC_RH_COUNT = 8100,  // with its up-down control 8101
};

// Puts tile `index` of the module's icon strip (20 x 20 pixel tiles counted row by row) on the
// label, over the background 0xF0F0F0. False without label or strip, or for an index outside
// the strip.
OSTREL_API bool SetRuleIconImage(QLabel* control, int index);

class OSTREL_API CRuleHead : public QWidget, public iRule {
    Q_OBJECT

public:
    explicit CRuleHead(QWidget* parent);
    ~CRuleHead() override;

    // Initialises the panel and loads the rule family (once).
    void Create();

    // The current record's rule name.
    std::wstring GetRuleName();
    // The rule name the boxes make now: grade, class and the title as typed, run together (what
    // GenerateStr puts in the record); nothing is read into the record.
    std::wstring ShownName() const;
    // The textbook catalogue of the grade and class lists (not owned; null: no catalogue).
    void SetComboBox(CatalogTplg* catalog);

    // Shows the rule the text names and hands it the text; the title becomes the name (or the
    // record's name when the name is empty), its leading groups fill the grade and class lists.
    // False when no rule of the text's id exists or the rule refuses the text. Once a rule of
    // the text's id was found (whether or not it took the text), RuleLoaded is emitted.
    bool LoadRuleStr(const std::string& ruleText, const std::wstring& name);
    // LoadRuleStr of the rule instance stored under a rule-head key.
    bool LoadRhKey(const std::string& key, const std::wstring& name);
    // The shown rule's text with the head's settings in its "RH", "" on failure.
    std::string GenerateStr() override;
    // The same without the rule's checks and without storing anything: the shown rule's
    // SettingsStr with the head's settings in its "RH"; "" when no rule is shown.
    std::string SettingsStr() override;
    // The key of the shown rule's "RH", stored with its "COREMD6" and without the name's
    // leading groups; "" on failure, also when a row of the rule could not be written to
    // data.db (SaveRuleTreeToMap).
    std::string GenerateRhKey();
    // Takes the first group in square brackets off the title and returns it ("" when the title
    // does not begin with one).
    std::wstring ParseFolderFromName();
    static std::wstring ParseFolderFromName(std::wstring& title);

    // The module's rules map; null before the family delivered one.
    RulesMap* RulesMapPtr();

    // Fill the grade and class lists from the catalogue, selecting the folder.
    void LoadGrades(const std::wstring& folder);
    void LoadClasss(const std::wstring& folder);

    // iRule
    bool LoadStr(const std::string& ruleText) override;
    RuleGUIId GetRuleGUIId() override;
    IconMap GetRuleIcon() override;
    void GetCellTempletes(std::vector<CellBaseTemplete*>& templates) override;
    RHData* GetRHDataPtr() override;
    QWidget* GetDlgEx() override;
    iEngine* CreateEngine(serialize_utf8* rule) override;
    void DestroyEngine(iEngine* engine) override;
    CRect GetDlgRect() override;
    void MoveWindow(int x, int y, int width, int height) override;
    void InitMapHelper(iMapStore* store) override;
    void InitSampleHelper(iSampleStore* store) override;
    void InitBMPHelper(QImage* iconStrip) override;
    void UpdateUIByFrame() override;
    void UpdateByRunning(int running) override;
    int CanRuleAdd() override;
    int CanRuleNew() override;
    int CanRuleSave() override;
    int CanRuleStop() override;
    void TouchKey(std::string key, std::set<std::string>& keys) override;

signals:
    // The head's size changed: the parent lays its children out again.
    void LayoutRequested();
    // A rule was loaded into the head (LoadRuleStr): what it shows now is what was loaded.
    void RuleLoaded();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void LoadRuleFamily();
    void DestroyRuleFamily();
    // Controls -> members (true) or members -> controls (false).
    void UpdateData(bool save);
    void SetupDifficulty();
    void ShowTiTypeText();
    void OnCollapse();
    void OnGradeChosen();
    void OnDifficultyMoved(int position);
    // The problem-type button: the record's type edited in CTiTypeDlg (run through RunDialog).
    void OnTiType();
    template <class Fn>
    void ForEachRule(Fn fn);

    CRect m_rcHead;  // the head's own controls
    CRect m_rcRule;  // what the shown rule last needed
    int m_bCollapsed = 1;
    void* m_hRuleFamily = nullptr;  // libTalvery.so
    iRule* m_pShownRule = nullptr;  // not owned
    RHData* m_pRHData;              // the record the controls edit
    RHData m_ownRH;
    std::wstring m_strTitle;
    CatalogTplg* m_pCatalog = nullptr;

    bool m_bCreated = false;
    std::unique_ptr<RulesMap> m_pRules;              // the map this head made of the family's rules
    std::unique_ptr<EngineFactoryMap> m_pFactories;  // and of their plug-ins' factories
    void (*m_fnDestroyFamily)() = nullptr;

    QGroupBox* m_pFrame;
    QLabel* m_pIcon;
    AutoWidthComboBox* m_cbGrade;
    AutoWidthComboBox* m_cbClass;
    QLineEdit* m_pTitle;
    QPushButton* m_pCollapse;
    QPushButton* m_pTiType;
    QSlider* m_pDifficulty;
    QSpinBox* m_pCount;
};
