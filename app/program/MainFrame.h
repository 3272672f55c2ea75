#pragma once
// The main frame: the program's one top-level window and the owner of what the program runs.
//
// Construction, in this order: the user's data folder (foundation/dirs/UserDataDir.h: data.db,
// log/, db.backup/), made when missing (the user is told when it cannot be, or when the folder
// or a regular data.db in it cannot be written, in one box that names the folder once, data.db
// only when it is data.db that may not be written, and why in the user's words; what else stands
// at data.db's name is the check of data.db's, below, and never written through); the run
// marker in it (RunMarker.h: a stale one or one that cannot be made is a warning, and the
// start goes on; a marker that cannot be made in a folder the user was told about is not told
// again);
// the Qt bus host (every bus send and post is delivered on this thread) and the desktop
// provider; the shell's services (ShellServices: the check of data.db, settings, pending
// requests, core queue, service messages, generation commands); the map and sample stores of
// data.db (published for the rule texts and the page); the frame's bus subscriptions; the
// registry value "path" (the run's first save of the settings file: where it fails, the user
// is told at once that this run's settings will not be kept, app/shell/SettingsSaves.h); the
// built-in textbook list written when data.db has none
// (BuiltInTextbook.h); the menu, status bar, tray icon (only where the desktop offers one)
// and the layout: the left tab view with the rule tree ("出题规则") and the problem-set list
// ("题目保存") beside the right area, where the rule frame sits over the problem-set frame
// (layout 0) or beside it (layout 1); the rule tree's catalogue, the stores and the icon strip
// (app/library/RuleIconStrip.h) handed to the rule head, the sample store to the page; the rule
// tree's initial update (the rules' cell templates to the page, the textbooks and their trees, the
// clean-up of unused rows on the tree's worker) and the problem-set list's; the default rule shown;
// the timers; last the service client.
//
// Connections: the rule frame's "保存规则" stores the shown rule in the rule tree (in the item it
// was opened from: every load of the rule head makes the tree forget that item, and the tree
// marks it again when it loads it itself), "导出规则" and
// "导入规则" run the rule files' commands (an imported rule goes to the tree once its import,
// which runs beside the window, has stored it); a click on a rule of the tree shows it in the
// rule head. A click on a rule, "导入规则" and a rule loaded from the sheet first ask about a
// changed shown rule (CRightRuleFrame::ConfirmLeave); so does an import's end when the shown
// rule changed while it ran, and on Cancel the imported rule is placed without being shown. The
// problem-set frame's save goes to the list (SaveSubject, with its overwrite question); a click on
// a set of the list opens it onto the page. The rule tree's sample-picture request
// (MSG_CLEFT_RULE_VIEW_SAMPLE_IMAGE) takes wparam const std::string* (the rule's key in table map)
// and lparam BmpDcArray* (the two pictures) and answers 1 when the sample was drawn
// (GetRuleSampleImage), else 0.
//
// Timers: kProgressTimer every 100 ms (progress of the running engine, else of a running rule
// import, in the status bar, the
// commands' enabling; every fifth tick the connection text and its blinking icon; a tick
// changes a widget only where what it shows differs);
// kExpiryTimer every 500 ms (one pending request older than its limit expires, with its
// notice); kIdleTimer every 500 ms (MSG_IDLE to every subscriber).
//
// Bus (UI thread):
//   MSG_IDLE              one step of the assertion report                        0
//   MSG_DIAGNOSTIC_TEXT   wparam const char*: recorded for the report              0
//   MSG_NOTICE_TEXT       wparam const std::wstring*: queued, shown after return   0
//   MSG_SHOW_NOTICES      const ServiceNotice*: queued with its title             0
//   MSG_SERVICE_REJECTED  const std::wstring*: "升级提示" notice; the client stops  0
//   MSG_CLOSE_FRAME       the frame closes                                        0
//   MSG_SHOW_MESSAGE      const ServiceNotice*: its text queued without title     0
//   MSG_OPEN_URL          const std::wstring*: opened in the browser              0
//   MSG_RULE_RECEIVED     const serialize_utf8*: the user is asked; a taken rule is stored
//                         (its sub-rules in table map) and added to the rule tree, which
//                         tells the user how it fared ("接收成功！", or why not); when the
//                         sub-rules fail the user is told so (kReceiveFailedText and what
//                         failed)                                                 0
// (MSG_SERVICE_REQUEST, MSG_SERVICE_READY and MSG_FRAME_SERVICE_STATE are answered by the
// service messages.) Notices are never shown inside the send or post that brought them: they
// are queued (NoticeQueue) and shown from the event loop, outside every lock.
//
// Commands: the menu's items carry their command ids (Command below), as the rule frame's and
// the problem-set frame's buttons do; these are the commands the user may place on toolbars
// of their own (UserToolbarHost.h: up to ten, made again at start with their placement, each
// with "自定义...", command 126, which opens the customisation dialog; a right click on the
// menu bar or on any toolbar offers it too). "发送规则" is left out: it is offered only while
// Ctrl is held down as its menu opens.
//
// Exit (the window's close, the tray's "退出", the menu's "退出(&X)"): a rule changed since it
// was loaded asks first whether to store it (CRightRuleFrame::ConfirmLeave), then a sheet whose
// problems changed since it was last kept as a set whether to keep it with "保存题目"
// (CRightSubjectFrame::ConfirmLeave); Cancel at either, or a naming cancelled or not stored,
// keeps the window open. CloseWithoutQuestion (SIGTERM, SIGINT, SIGHUP) never asks. Then the
// window is hidden, a running rule import is stopped within the stop wait
// (RuleFiles::StopImport: it rolls back, or goes to the rule tree when its store has
// committed), the start's clean-up of unused rows is stopped at its next statement
// (CLeftRuleView::StopCleanUp; a later start deletes what it left), the window's geometry and
// the user's toolbars' placement are stored (a save that fails is logged, and told unless the
// user was told this run), the shell's exit sequence runs
// (engine, core queue and client stopped, settings written, verified backup of data.db recorded
// as "backup"), the tray icon goes and the timers stop.
//
// Threads: user-interface thread only.
#include <QMainWindow>
#include <QPixmap>
#include <QTimer>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/AssertionReport.h"
#include "app/shell/NoticeQueue.h"
#include "app/shell/SettingsSaves.h"
#include "app/shell/ShellServices.h"
#include "foundation/bindings/Msg.h"

class CLeftRuleView;
class CLeftSubjectView;
class CLeftTabView;
class CRightRuleFrame;
class CRightSubjectFrame;
class QLabel;
class QProgressBar;
class QSplitter;
class QSystemTrayIcon;
class QtBusHost;
class QtDesktop;
class RuleFiles;
class RunMarker;
class StatusPicture;
class UserToolbarHost;
class ValueCipher;
class db_map;
class db_sample;

struct MainFrameOptions {
    ShellServices::Options shell;
    uint16_t port = 3825;
    // The service's host names (deployment values): the stand-in service on this machine.
    std::vector<std::string> hosts{"127.0.0.1", "localhost"};
    bool trayIcon = true;
};

class CMainFrame final : public QMainWindow {
public:
    static constexpr const char* kMsgClassName = "CMainFrame";
    // The menu's commands.
    enum Command : int {
        ID_APP_EXIT = 57665,
        ID_NET_SETTINGS = 32805,
        ID_TEXTBOOK_SETTINGS = 32834,
        ID_LAYOUT_STYLE = 32831,
        ID_VIEW_STATUS_BAR = 59393,
        ID_SUGGEST = 32804,
        ID_APP_ABOUT = 57664,
        ID_CUSTOMIZE = 126,  // "自定义...": the user's toolbars
    };
    static constexpr std::chrono::milliseconds kProgressPeriod{100};
    static constexpr std::chrono::milliseconds kExpiryPeriod{500};
    static constexpr std::chrono::milliseconds kIdlePeriod{500};
    static constexpr const wchar_t* kConnectedText = L" 服务器已连接！";
    static constexpr const wchar_t* kConnectingText = L" 服务器连接中...";
    static constexpr const wchar_t* kDoneText = L"完成！";
    static constexpr const wchar_t* kRejectTitle = L"升级提示";
    static constexpr const wchar_t* kReceiveFailedText = L"接收失败：";
    static constexpr const wchar_t* kNotInTreeText = L"规则无法加入规则树";
    // The start's box about the data folder: one of these three, then the folder (with a '/'
    // at its end) on a line of its own, then on a line of its own why (DataFolderFaultText).
    static constexpr const wchar_t* kNoDataFolderText =
        L"无法建立数据文件夹，规则和题目将无法保存：\n";
    static constexpr const wchar_t* kDataFolderNotWritableText =
        L"数据文件夹不能写入，规则和题目将无法保存：\n";
    static constexpr const wchar_t* kDataDbNotWritableText =
        L"数据文件夹中的数据文件 data.db 不能写入，规则和题目将无法保存：\n";
    // Why, where no folder is known (then no folder is named).
    static constexpr const wchar_t* kNoHomeText =
        L"环境变量 XDG_DATA_HOME 和 HOME 都没有指明文件夹。";
    // Why, where something else stands at the data folder's name ("它") or at a folder's name
    // on the way to it (kAboveText, that folder, a space, then this).
    static constexpr const wchar_t* kNotAFolderText = L"不是文件夹（而是文件、链接或设备）。";
    static constexpr const wchar_t* kAboveText = L"上级的 ";
    // Why, where a folder on the way cannot be made: then that folder, "：" and the reason.
    static constexpr const wchar_t* kAboveNotMadeText = L"无法建立上级文件夹 ";

    explicit CMainFrame(MainFrameOptions options = MainFrameOptions());
    ~CMainFrame() override;

    ShellServices& Services() { return *services_; }
    CLeftTabView* LeftView() const { return leftView_; }
    CLeftRuleView* RuleView() const { return ruleView_; }
    CLeftSubjectView* SubjectView() const { return subjectView_; }
    CRightRuleFrame* RuleFrame() const { return ruleFrame_; }
    CRightSubjectFrame* SubjectFrame() const { return subjectFrame_; }
    db_map* MapStore() const { return mapStore_.get(); }
    RuleFiles* RuleFileCommands() const { return ruleFiles_.get(); }
    db_sample* SampleStore() const { return sampleStore_.get(); }
    QSystemTrayIcon* TrayIcon() const { return tray_; }
    UserToolbarHost* UserToolbars() const { return userToolbars_; }

    // 0: rule frame over problem-set frame; 1: side by side.
    int LayoutStyle() const { return layoutStyle_; }
    void OnLayoutStyle();
    // Shows the window maximised and in front (a later start of the program asks for it).
    void ShowFromOutside();
    // Shows the window at start: where and as large as the last run left it (the settings
    // file's "geometry"), else maximised; the splitters keep the proportions of the layout.
    void ShowAtStart();

    // Closes the window without asking about a changed rule or sheet (the end a signal asks
    // for).
    void CloseWithoutQuestion();
    // The exit sequence (once); its report.
    void OnExit();
    bool Exited() const { return exited_; }
    const ShellServices::ExitReport& ExitReport() const { return exitReport_; }

    // The timers' work (also called by tests).
    void OnProgressTick();
    void OnExpiryTick();
    void OnIdleTick();
    // Shows every queued notice (the event loop calls it after a notice arrived).
    void ShowNotices();

    // Status bar panes.
    QString ConnectionText() const;
    QPixmap ConnectionPicture() const;
    QString PercentText() const;
    bool ProgressShown() const;

    const AssertionReport& Assertions() const { return assertions_; }

    intptr_t f_MSG_IDLE();
    intptr_t f_MSG_DIAGNOSTIC_TEXT(const char* text);
    intptr_t f_MSG_NOTICE_TEXT(const std::wstring* text);
    intptr_t f_MSG_SHOW_NOTICES(const ServiceNotice* notice);
    intptr_t f_MSG_SERVICE_REJECTED(const std::wstring* text);
    intptr_t f_MSG_CLOSE_FRAME();
    intptr_t f_MSG_SHOW_MESSAGE(const ServiceNotice* notice);
    intptr_t f_MSG_OPEN_URL(const std::wstring* url);
    intptr_t f_MSG_RULE_RECEIVED(const serialize_utf8* node);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void OpenStores();
    void BuildMenus();
    void BuildStatusBar();
    void BuildTrayIcon();
    void CreateLayout();
    // The splitters' proportions of layout 0 at the window's present size.
    void SetLayoutProportions();
    void CreateLeftViews();
    // The user's toolbars over the menu's and the frames' commands, made as stored.
    void BuildUserToolbars();
    void QueueNotice(std::wstring title, std::wstring text);
    // The connection pane's text and blinking picture; the label and the picture pane leave
    // alone what they already show.
    void ShowConnection(bool ready, int phase);

    MainFrameOptions options_;
    std::unique_ptr<RunMarker> marker_;
    std::unique_ptr<QtBusHost> host_;
    std::unique_ptr<QtDesktop> desktop_;
    std::unique_ptr<ShellServices> services_;
    std::unique_ptr<db_map> mapStore_;
    std::unique_ptr<db_sample> sampleStore_;
    std::unique_ptr<ValueCipher> cipher_;  // the problem-set list's key objects
    std::unique_ptr<RuleFiles> ruleFiles_;
    NoticeQueue notices_;
    AssertionReport assertions_;
    SettingsSaves settingsSaves_;  // the user's toolbars hold it too

    QSplitter* split_ = nullptr;       // left | right area
    QSplitter* rightSplit_ = nullptr;  // rule frame and problem-set frame
    CLeftTabView* leftView_ = nullptr;
    CLeftRuleView* ruleView_ = nullptr;
    CLeftSubjectView* subjectView_ = nullptr;
    CRightRuleFrame* ruleFrame_ = nullptr;
    CRightSubjectFrame* subjectFrame_ = nullptr;
    int layoutStyle_ = 0;

    QLabel* idPane_ = nullptr;
    StatusPicture* iconPane_ = nullptr;
    QLabel* connectionPane_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* percentPane_ = nullptr;
    int tick_ = 0;
    bool progressOn_ = false;
    std::array<QPixmap, 4> statusIcons_;  // drawn once
    QSystemTrayIcon* tray_ = nullptr;
    UserToolbarHost* userToolbars_ = nullptr;  // a child of the window

    QTimer progressTimer_;
    QTimer expiryTimer_;
    QTimer idleTimer_;
    bool exited_ = false;
    bool closeUnasked_ = false;
    bool keepShownRule_ = false;  // an imported rule arrives without taking the head's place
    ShellServices::ExitReport exitReport_;
    Msg<CMainFrame> msg_;
};
