#pragma once
// A status-bar pane that shows one picture at a time and changes cheaply: its size is fixed
// (the pictures' size), so a new picture lays nothing out, and it paints itself whole (its
// background, then the picture), so a new picture repaints this pane alone, not the status bar
// and the window under it. Showing the picture already shown does nothing.
//
// Threads: user-interface thread only.
#include <QPixmap>
#include <QWidget>

class StatusPicture final : public QWidget {
public:
    explicit StatusPicture(QSize size, QWidget* parent = nullptr);

    // Shows the picture (a copy of it); nothing happens when it is the one shown.
    void SetPicture(const QPixmap& picture);
    const QPixmap& Picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap picture_;
};
