#pragma once
// CGRPRow: one rule instance of a group (dialog 7042): the check box 8000 (does the instance
// take part), the rule's icon 8066, the name box 8067, the problem-type button 8068 ("题型",
// showing the type's text), and the buttons "编辑" 8065, "克隆" 8063 and "删除" 8048. It holds a
// copy of the instance's head record; icon, name, type and edit are enabled exactly when the
// row is checked. Delete, edit and clone are requests to the group dialog, sent at once to the
// parent (kGrpRowDeleteEvent, kGrpRowEditEvent, kGrpRowCloneEvent). User-interface thread only.
#include <QWidget>

#include "foundation/records/RHData.h"
#include "rulecommon/interface/RowMessage.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The requests of a row (window messages 1134, 1135 and 1136).
constexpr QEvent::Type kGrpRowDeleteEvent = kRowRemoveEvent;
constexpr QEvent::Type kGrpRowEditEvent = static_cast<QEvent::Type>(QEvent::User + 111);
constexpr QEvent::Type kGrpRowCloneEvent = static_cast<QEvent::Type>(QEvent::User + 112);

class CGRPRow : public QWidget {
public:
    enum Control : int {
        IDC_CHECK = 8000,
        IDC_DELETE = 8048,
        IDC_CLONE = 8063,
        IDC_EDIT = 8065,
        IDC_ICON = 8066,
        IDC_NAME = 8067,
        IDC_KIND = 8068,
    };

    explicit CGRPRow(QWidget* parent);

    // Shows the record: check flag, name, type text, the rule's icon (`icon`, -1 none).
    void Init(const RHData& record, int icon);
    // Reads the check box and the name box into the record.
    void ReadControls();
    RHData& Record() { return m_record; }

    // Commands of the check box and the type button.
    void OnCheck();
    void OnKind();

    QCheckBox* CheckBox() const { return m_pCheck; }
    QLineEdit* NameBox() const { return m_pName; }

private:
    void EnableControls();

    RHData m_record;
    QCheckBox* m_pCheck = nullptr;
    QLabel* m_pIcon = nullptr;
    QLineEdit* m_pName = nullptr;
    QPushButton* m_pKind = nullptr;
    QPushButton* m_pEdit = nullptr;
};
