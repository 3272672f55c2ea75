#pragma once
// XSFilter: the modal editor of the digit filter of a decimal's fraction digits ("小数
// 数字过滤规则"). For each of the nine places from the tenths to the thousand-millionths the
// user allows any digit ("不限") or a chosen set of the digits 0 to 9.
//
// Text form: the digit filter of ZSRange (numkinds/ZSRange.h) with places counted from the
// tenths (place 0): tokens "place_mask;", mask bit d set when digit d is allowed. The editor
// shows what the range applies: a place named twice shows its first mask; places outside 0 to
// 8 and text after the last ';' are neither shown nor written again. It writes only
// restricted places, in ascending order, each with a mask from 1 to 1022.
//
// Use: load_str with the filter text, run it modally (platform/runtime/ModalDialog.h), and
// unless it answers IDCANCEL take generate_str(). generate_str() gives the text of the last
// accepted OK, the loaded text before any. OK refuses (message box naming the place, the
// dialog stays open) while a restricted place allows no digit. Neither Enter nor Escape ends
// the dialog; closing the window answers IDCANCEL.
//
// User-interface thread only.
#include <QDialog>
#include <string>

#include "rulerows/lumdar/LumdarApi.h"

class QCheckBox;

class LUMDAR_API XSFilter : public QDialog {
public:
    enum { IDD = 6041 };
    static constexpr int kPlaces = 9;  // place 0 is the tenths
    // The "不限" box of place p is kFreeBoxId + 11 p, the box of digit d kFreeBoxId + 11 p + 1 + d.
    static constexpr int kFreeBoxId = 8058;

    explicit XSFilter(QWidget* parent = nullptr);
    ~XSFilter() override;

    void load_str(const std::string& text);
    std::string generate_str() const { return m_generated; }

    void OnClickedCheckAll();
    void OnBnClickedOk();
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildControls();
    void init_str();

    QCheckBox* m_free[kPlaces] = {};
    QCheckBox* m_digit[kPlaces][10] = {};
    std::string m_generated;
};
