#pragma once
// The rule-instance dialog (8050, 321 x 199 dialog units at first): edits one stored rule
// instance (a head record whose "CORE" is in the map store) in its rule's own panel.
//
// init binds the record and finds its rule in the module's rules map by the record's rule id;
// a record whose rule is missing is refused. Opening (OnInitDialog) moves the rule's panel into
// the dialog (keeping its previous parent and place), gives the rule the instance's text (the
// record as "RH", the core stored under its COREMD6) and shows the panel; the caption is the
// record's rule name and the dialog's client area takes the size the panel needs (GetDlgRect),
// again whenever the panel asks for a new layout (an event of type kRequestLayoutEvent).
// An instance whose text cannot be made (no map store, core missing) or that the rule refuses
// is not opened.
//
// However the dialog ends (the window's close button, Escape, accept or reject), the rule's
// current text is split as the rule head splits it (its core stored); when that succeeds and
// the core key differs from the record's COREMD6, the user is asked "该实例被修改，是否需要保存？"
// ("实例修改保存确认", Yes/No), and on Yes the record's COREMD6 takes the new key. Nothing else
// of the record is ever changed. Then the panel goes back, hidden, to its previous parent and
// place, and the binding ends (a dialog is made for one run).
//
// The record and the rule are not owned; both must outlive the dialog's run. UI thread only.
#include <QDialog>

#include "foundation/records/RHData.h"
#include "platform/base/Geometry.h"
#include "rulecommon/ostrel/OstrelApi.h"

class iRule;

class OSTREL_API CRuleEditDlg : public QDialog {
public:
    enum : int { IDD = 8050 };

    explicit CRuleEditDlg(QWidget* parent = nullptr);
    // Gives the panel back when the dialog still holds it (without asking).
    ~CRuleEditDlg() override;

    // Binds the record and looks its rule up; false (nothing bound) for a null record or one
    // whose rule is not in the module's rules map.
    bool init(RHData* record);
    // OnInitDialog and the modal run (RunDialog): IDOK or IDCANCEL; IDCANCEL at once,
    // without opening, when nothing is bound or the instance cannot be opened.
    int DoModal();
    // Opens the instance in the rule's panel; false (nothing changed) when nothing is bound or
    // the instance cannot be opened.
    bool OnInitDialog();
    // Resizes the dialog's client area to the panel's size and puts the panel at (0, 0).
    void FitToPanel();

    RHData* GetRecord() const { return m_pRHData; }
    iRule* GetRule() const { return m_pRule; }

protected:
    // Every way of ending: asks to save a changed instance, gives the panel back.
    void done(int result) override;
    bool event(QEvent* event) override;

private:
    void AskToSave();
    void ReturnPanel();

    RHData* m_pRHData = nullptr;
    iRule* m_pRule = nullptr;
    QWidget* m_pPanel = nullptr;      // the rule's panel while the dialog holds it
    QWidget* m_pOldParent = nullptr;  // where it goes back to
    QRect m_rcOldPlace;
    bool m_bOpen = false;  // the instance is open in the rule's panel
};
