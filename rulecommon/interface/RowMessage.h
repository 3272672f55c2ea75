#pragma once
// Row windows of the rule dialogs ask the dialog that holds them (their parent widget) to act
// on them: remove this row, add a copy of this row. A request is an event of one of the types
// below, sent synchronously to the parent (as the rule head gets kRequestLayoutEvent), and it
// carries the row window. The event types are QEvent::User plus the window message numbers
// the rule dialogs know them by (WM_USER + 110, WM_USER + 111).
//
// A row that the user has edited tells the dialog so with kRowEditedEvent (WM_USER + 120),
// posted: the dialog takes it from its event loop once the edit is over, and it carries no row.
//
// The request is sent from the row's own button handler: a receiver that removes the row hides
// it and deletes it with deleteLater, never at once.
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

// A child of a panel (a row window, a rule panel of the rule head) asks its parent for a new
// layout: sent, carries nothing.
constexpr QEvent::Type kRequestLayoutEvent = static_cast<QEvent::Type>(QEvent::User + 1);
constexpr QEvent::Type kRowRemoveEvent = static_cast<QEvent::Type>(QEvent::User + 110);  // 0x46E
constexpr QEvent::Type kRowCopyEvent = static_cast<QEvent::Type>(QEvent::User + 111);    // 0x46F
constexpr QEvent::Type kRowEditedEvent = static_cast<QEvent::Type>(QEvent::User + 120);  // 0x478

// True when the event is a row's request to its panel (kRowRemoveEvent or kRowCopyEvent), a
// RowMessageEvent.
inline bool IsRowRequest(const QEvent* event) {
    return event->type() == kRowRemoveEvent || event->type() == kRowCopyEvent;
}

class RowMessageEvent final : public QEvent {
public:
    RowMessageEvent(Type type, QWidget* row) : QEvent(type), row_(row) {}
    QWidget* Row() const { return row_; }

private:
    QWidget* row_;
};

// The row window whose request (IsRowRequest) the event is; null for any other event, and for
// an event of a request's type that is no RowMessageEvent (nothing here may be read from it).
inline QWidget* RequestingRow(const QEvent* event) {
    const auto* request =
        IsRowRequest(event) ? dynamic_cast<const RowMessageEvent*>(event) : nullptr;
    return request ? request->Row() : nullptr;
}

// Sends the request of the given type about the row to the row's parent. False without a
// parent or when the parent did not take the request.
inline bool SendRowMessage(QWidget* row, QEvent::Type type) {
    QWidget* parent = row ? row->parentWidget() : nullptr;
    if (!parent)
        return false;
    RowMessageEvent event(type, row);
    return QCoreApplication::sendEvent(parent, &event);
}

// Posts kRowEditedEvent to the row's parent; false without a parent.
inline bool PostRowEdited(QWidget* row) {
    QWidget* parent = row ? row->parentWidget() : nullptr;
    if (!parent)
        return false;
    QCoreApplication::postEvent(parent, new QEvent(kRowEditedEvent));
    return true;
}
