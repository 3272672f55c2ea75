#include "app/program/MainFrame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QToolBar>
#include <QUrl>
#include <algorithm>
#include <array>

#include "app/library/LeftRuleView.h"
#include "app/library/LeftSubjectView.h"
#include "app/library/RuleFiles.h"
#include "app/library/RuleIconStrip.h"
#include "app/library/SubjectTable.h"
#include "app/library/ValueCipher.h"
#include "app/program/BuiltInTextbook.h"
#include "app/program/LeftTabView.h"
#include "app/program/RightRuleFrame.h"
#include "app/program/RightRuleView.h"
#include "app/program/RightSubjectFrame.h"
#include "app/program/StatusPicture.h"
#include "app/program/ToolbarCommands.h"
#include "app/program/UserToolbarHost.h"
#include "app/shell/ReceivedRule.h"
#include "app/shell/RunMarker.h"
#include "app/shell/ServiceMessages.h"
#include "app/shell/ShellRegistry.h"
#include "foundation/bindings/LogBinding.h"
#include "foundation/bindings/ShellStores.h"
#include "foundation/bindings/TivolkBinding.h"
#include "foundation/dirs/UserDataDir.h"
#include "foundation/tree/serialize_utf8.h"
#include "interfaces/BusSend.h"
#include "page/model/db_sample.h"
#include "page/paint/BmpDc.h"
#include "page/widgets/PageCtrl.h"
#include "platform/base/Utf8Codec.h"
#include "platform/qthost/QtBusHost.h"
#include "platform/qthost/QtDesktop.h"
#include "platform/runtime/MessageBox.h"
#include "platform/ui/QtIconTheme.h"
#include "rulecommon/interface/RulesMap.h"
#include "rulecommon/ostrel/RuleHead.h"
#include "rulecommon/ostrel/db_map.h"
#include "services/tablestore/WriteFailureText.h"
#include "services/tablestore/db_global.h"

namespace {

// The status and tray pictures: a round light in the colour given.
QPixmap Light(const QColor& color) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(color.darker(160));
    painter.setBrush(color);
    painter.drawEllipse(2, 2, 12, 12);
    return pixmap;
}

// The status picture's index: connected or not, and the phase of the blink.
size_t StatusIconIndex(bool connected, int phase) {
    return (connected ? 2 : 0) + (phase == 0 ? 0 : 1);
}

// Connected: two greens; connecting: orange and grey (the icon blinks every 500 ms); in the
// order of StatusIconIndex.
std::array<QPixmap, 4> StatusIcons() {
    return {Light(QColor(230, 140, 30)), Light(QColor(170, 170, 170)), Light(QColor(40, 170, 60)),
            Light(QColor(90, 210, 110))};
}

// The start's box about a data folder that cannot be made (made false) or written: the folder
// once, data.db only when it is data.db that may not be written, and why in the user's words
// (an errno through the one place that words them).
std::wstring DataFolderFaultText(const DataDirFault& fault, bool made) {
    using Kind = DataDirFault::Kind;
    std::wstring text = !made                           ? CMainFrame::kNoDataFolderText
                        : fault.kind == Kind::kDatabase ? CMainFrame::kDataDbNotWritableText
                                                        : CMainFrame::kDataFolderNotWritableText;
    const std::string folder = UserDataDir();
    if (fault.kind == Kind::kNoHome || folder.empty())
        return text + CMainFrame::kNoHomeText;
    text += Utf8ToWide(folder) + L"\n";
    // The folder is named above: a place on the way to it only where that is what refused.
    const bool itself = fault.kind == Kind::kDatabase || fault.path + "/" == folder;
    if (fault.kind == Kind::kNotAFolder) {
        return text +
               (itself ? std::wstring(L"它")
                       : CMainFrame::kAboveText + Utf8ToWide(fault.path) + L" ") +
               CMainFrame::kNotAFolderText;
    }
    if (!itself)
        text += CMainFrame::kAboveNotMadeText + Utf8ToWide(fault.path) + L"：";
    return text + ErrnoReasonText(fault.error) + L"。";
}

}  // namespace

CMainFrame::CMainFrame(MainFrameOptions options) : options_(std::move(options)) {
    // What the program keeps lives in the user's data folder, made at the first start.
    DataDirFault fault;
    bool folderTold = true;
    if (!MakeUserDataDir(&fault)) {
        LogError("The data folder cannot be made: %s", fault.Describe().c_str());
        plat::MessageBox(DataFolderFaultText(fault, false), L"错误",
                         plat::MB_OK | plat::MB_ICONERROR);
    } else if (!UserDataDirWritable(&fault)) {
        LogError("The data folder cannot be written: %s", fault.Describe().c_str());
        plat::MessageBox(DataFolderFaultText(fault, true), L"错误",
                         plat::MB_OK | plat::MB_ICONERROR);
    } else {
        folderTold = false;
    }
    marker_ = std::make_unique<RunMarker>(UserDataDir());
    // A marker that cannot be made in a folder the user was just told about says nothing new.
    const RunMarker::State marked = marker_->GetState();
    if (marked == RunMarker::State::kStale || (marked == RunMarker::State::kNotMade && !folderTold))
        plat::MessageBox(marker_->Warning(), L"Varnel", plat::MB_OK | plat::MB_ICONWARNING);
    iTivolkProxy* bus = GetTivolkPtr();
    host_ = std::make_unique<QtBusHost>(bus);
    if (bus)
        bus->SetHostWnd(host_.get());
    desktop_ = std::make_unique<QtDesktop>(bus);
    options_.shell.tables.push_back(subject_table::Shape());  // the problem sets' table
    services_ = std::make_unique<ShellServices>(options_.shell);
    OpenStores();
    cipher_ = std::make_unique<ValueCipher>();

    msg_.Subscribe<MSG_IDLE, &CMainFrame::f_MSG_IDLE>(this);
    msg_.Subscribe<MSG_DIAGNOSTIC_TEXT, &CMainFrame::f_MSG_DIAGNOSTIC_TEXT>(this);
    msg_.Subscribe<MSG_NOTICE_TEXT, &CMainFrame::f_MSG_NOTICE_TEXT>(this);
    msg_.Subscribe<MSG_SHOW_NOTICES, &CMainFrame::f_MSG_SHOW_NOTICES>(this);
    msg_.Subscribe<MSG_SERVICE_REJECTED, &CMainFrame::f_MSG_SERVICE_REJECTED>(this);
    msg_.Subscribe<MSG_CLOSE_FRAME, &CMainFrame::f_MSG_CLOSE_FRAME>(this);
    msg_.Subscribe<MSG_SHOW_MESSAGE, &CMainFrame::f_MSG_SHOW_MESSAGE>(this);
    msg_.Subscribe<MSG_OPEN_URL, &CMainFrame::f_MSG_OPEN_URL>(this);
    msg_.Subscribe<MSG_RULE_RECEIVED, &CMainFrame::f_MSG_RULE_RECEIVED>(this);

    // The run's first save of the settings file: one that fails tells the user now, before
    // they change a setting that would not be kept.
    settingsSaves_.Check(ShellRegistry::Write2Register(ToUtf8(GetModuleDir())),
                         "the program folder");
    builtin_textbook::SeedWhenMissing();

    setWindowTitle(QStringLiteral("Varnel"));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setMinimumSize(screen->size().width() / 2, screen->size().height() / 3);
    statusIcons_ = StatusIcons();
    setWindowIcon(QIcon(statusIcons_[StatusIconIndex(true, 0)]));
    BuildMenus();
    BuildStatusBar();
    BuildTrayIcon();
    CreateLayout();

    // The head groups rule names by the rule tree's catalogue; the stores and the icon strip
    // reach the rules through the head, the samples through the page.
    if (CRuleHead* head = ruleFrame_->Head()) {
        head->SetComboBox(ruleView_->Tree().GetCatalogTplg());
        head->InitMapHelper(mapStore_.get());
        head->InitSampleHelper(sampleStore_.get());
        head->InitBMPHelper(RuleIconStrip());
    }
    subjectFrame_->Page()->DbSamplePtr(sampleStore_.get());
    // The rules' cell templates reach the page, the rule tree and the problem-set list fill.
    ruleView_->OnInitialUpdate();
    subjectView_->OnInitialUpdate();
    ruleFrame_->View()->ShowDefaultRule();
    BuildUserToolbars();

    connect(&progressTimer_, &QTimer::timeout, this, &CMainFrame::OnProgressTick);
    connect(&expiryTimer_, &QTimer::timeout, this, &CMainFrame::OnExpiryTick);
    connect(&idleTimer_, &QTimer::timeout, this, &CMainFrame::OnIdleTick);
    progressTimer_.start(kProgressPeriod);
    expiryTimer_.start(kExpiryPeriod);
    idleTimer_.start(kIdlePeriod);
    OnProgressTick();

    services_->StartClient(options_.port, options_.hosts);
}

CMainFrame::~CMainFrame() {
    OnExit();
    msg_.UnsubscribeAll();
    // The windows go first: they unsubscribe, the rule head lets its rules go, the page its
    // blocks; then the stores they used, the shell's services, and last the bus and its host.
    delete takeCentralWidget();
    ruleFrame_ = nullptr;
    subjectFrame_ = nullptr;
    leftView_ = nullptr;
    ruleView_ = nullptr;
    subjectView_ = nullptr;
    ruleFiles_.reset();
    cipher_.reset();
    delete tray_;
    tray_ = nullptr;
    SetSampleStore(nullptr);
    g_pDbSample.store(nullptr);
    g_pDbMap.store(nullptr);
    sampleStore_.reset();
    mapStore_.reset();
    services_.reset();
    desktop_.reset();
    ReleaseTivolkPtr();
    host_.reset();
    marker_.reset();  // this run ended normally
}

void CMainFrame::OpenStores() {
    const std::string connection = db_global::Connection();
    mapStore_ = std::make_unique<db_map>(connection);
    mapStore_->LoadAll();
    g_pDbMap.store(mapStore_.get());
    sampleStore_ = std::make_unique<db_sample>(connection);
    sampleStore_->LoadAll();
    g_pDbSample.store(sampleStore_.get());
    SetSampleStore(sampleStore_.get());
}

void CMainFrame::BuildMenus() {
    // Each item carries its command id, as the toolbars' commands do.
    const auto item = [](QMenu* menu, int command, const char* icon, const QString& text) {
        QAction* action =
            icon ? menu->addAction(plat::ThemeIcon(icon), text) : menu->addAction(text);
        action->setData(command);
        return action;
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("文件(&F)"));
    connect(item(file, ID_APP_EXIT, "application-exit", QStringLiteral("退出(&X)")),
            &QAction::triggered, this, [this] { close(); });
    QMenu* settings = menuBar()->addMenu(QStringLiteral("设置(&E)"));
    item(settings, ID_NET_SETTINGS, "network-connect", QStringLiteral("网络设置 (&N)"))
        ->setEnabled(false);
    connect(item(settings, ID_TEXTBOOK_SETTINGS, "configure", QStringLiteral("教材设置 (&C)")),
            &QAction::triggered, this,
            [] { BusDispatch<MSG_CLEFT_RULE_VIEW_TEXTBOOK>(GetTivolkPtr()); });
    QMenu* view = menuBar()->addMenu(QStringLiteral("视图(&V)"));
    connect(
        item(view, ID_LAYOUT_STYLE, "view-split-left-right", QStringLiteral("版面布局切换(&L)")),
        &QAction::triggered, this, &CMainFrame::OnLayoutStyle);
    QAction* status = item(view, ID_VIEW_STATUS_BAR, nullptr, QStringLiteral("状态栏(&S)"));
    status->setCheckable(true);
    status->setChecked(true);
    connect(status, &QAction::toggled, this, [this](bool on) { statusBar()->setVisible(on); });
    QMenu* functions = menuBar()->addMenu(QStringLiteral("功能(&G)"));
    item(functions, ID_SUGGEST, "mail-message-new", QStringLiteral("建议 (&J)"))->setEnabled(false);
    QMenu* help = menuBar()->addMenu(QStringLiteral("帮助(&H)"));
    connect(item(help, ID_APP_ABOUT, "help-about", QStringLiteral("关于 (&A)...")),
            &QAction::triggered, this, [] {
                plat::MessageBox(L"Varnel " + GetModuleVersion(), L"关于 Varnel",
                                 plat::MB_OK | plat::MB_ICONINFORMATION);
            });
}

void CMainFrame::BuildUserToolbars() {
    std::vector<QAction*> found;
    CollectCommandActions(menuBar()->actions(), found);
    CollectCommandActions(ruleFrame_->ToolBar()->actions(), found);
    CollectCommandActions(subjectFrame_->ToolBar()->actions(), found);
    std::vector<QAction*> commands;
    for (QAction* action : found)
        if (action->data().toInt() != CRightRuleFrame::ID_SEND_RULE)
            commands.push_back(action);
    userToolbars_ = new UserToolbarHost(*this, commands, settingsSaves_);
    userToolbars_->Load();
    userToolbars_->OfferCustomizeMenu(*menuBar());
    userToolbars_->OfferCustomizeMenu(*ruleFrame_->ToolBar());
    userToolbars_->OfferCustomizeMenu(*subjectFrame_->ToolBar());
}

void CMainFrame::BuildStatusBar() {
    QStatusBar* bar = statusBar();
    idPane_ = new QLabel(this);
    idPane_->setMinimumWidth(180);
    iconPane_ = new StatusPicture(statusIcons_[0].size(), this);  // blinks cheaply
    connectionPane_ = new QLabel(this);
    connectionPane_->setMinimumWidth(100);
    progress_ = new QProgressBar(this);
    progress_->setFixedWidth(180);
    progress_->setRange(0, 1000);
    progress_->setTextVisible(false);
    progress_->hide();
    percentPane_ = new QLabel(this);
    percentPane_->setMinimumWidth(50);
    bar->addWidget(idPane_);
    bar->addWidget(iconPane_);
    bar->addWidget(connectionPane_);
    bar->addPermanentWidget(progress_);
    bar->addPermanentWidget(percentPane_);
}

void CMainFrame::BuildTrayIcon() {
    if (!options_.trayIcon || !QSystemTrayIcon::isSystemTrayAvailable())
        return;
    tray_ = new QSystemTrayIcon(QIcon(statusIcons_[StatusIconIndex(true, 0)]), this);
    tray_->setToolTip(QStringLiteral("Quorvex"));
    auto* menu = new QMenu(this);
    QAction* show = menu->addAction(QStringLiteral("显示"));
    QAction* hide = menu->addAction(QStringLiteral("隐藏"));
    QAction* quit = menu->addAction(plat::ThemeIcon("application-exit"), QStringLiteral("退出"));
    connect(show, &QAction::triggered, this, &CMainFrame::ShowFromOutside);
    connect(hide, &QAction::triggered, this, &QWidget::hide);
    connect(quit, &QAction::triggered, this, [this] { close(); });
    connect(menu, &QMenu::aboutToShow, this, [this, show, hide] {
        hide->setEnabled(isVisible());
        show->setEnabled(!isVisible() || isMinimized());
    });
    tray_->setContextMenu(menu);
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::DoubleClick)
            ShowFromOutside();
    });
    tray_->show();
}

void CMainFrame::CreateLayout() {
    resize(1280, 860);
    split_ = new QSplitter(Qt::Horizontal, this);
    leftView_ = new CLeftTabView(split_);
    rightSplit_ = new QSplitter(Qt::Vertical, split_);
    subjectFrame_ = new CRightSubjectFrame(
        [this](const std::string& text) {
            CRuleHead* head = ruleFrame_ ? ruleFrame_->Head() : nullptr;
            return head && ruleFrame_->ConfirmLeave() && head->LoadRuleStr(text, std::wstring());
        },
        rightSplit_);
    ruleFrame_ = new CRightRuleFrame(
        services_->Generation(), services_->Messages(), *subjectFrame_, [this] { OnLayoutStyle(); },
        rightSplit_);
    rightSplit_->insertWidget(0, ruleFrame_);
    split_->addWidget(leftView_);
    split_->addWidget(rightSplit_);
    SetLayoutProportions();
    setCentralWidget(split_);
    CreateLeftViews();
}

void CMainFrame::SetLayoutProportions() {
    const int w = width();
    const int h = height();
    split_->setSizes({w / 4, w - w / 4});
    rightSplit_->setSizes({h * 24 / 100, h - h * 24 / 100});
}

void CMainFrame::CreateLeftViews() {
    RuleViewHooks hooks;
    hooks.loadRuleHeadKey = [this](const std::string& key, const std::wstring& name) {
        return !keepShownRule_ && ruleFrame_ && ruleFrame_->LoadRuleHeadKey(key, name);
    };
    hooks.currentRuleText = [this] {
        CRuleHead* head = ruleFrame_ ? ruleFrame_->Head() : nullptr;
        return head ? head->GenerateStr() : std::string();
    };
    hooks.shownRuleName = [this] {
        CRuleHead* head = ruleFrame_ ? ruleFrame_->Head() : nullptr;
        return head ? head->ShownName() : std::wstring();
    };
    hooks.generate = [this] {
        if (ruleFrame_)
            ruleFrame_->RunCommand(CRightRuleFrame::ID_GENERATE);
    };
    hooks.leaveRule = [this] { return !ruleFrame_ || ruleFrame_->ConfirmLeave(); };
    hooks.sampleImage = [](const std::string* key, BmpDcArray* pictures) -> intptr_t {
        return key && pictures && GetRuleSampleImage(*key, *pictures) ? 1 : 0;
    };
    // The page drops its blocks, reloads its settings and draws the rules' cells with the
    // rules' own templates.
    hooks.registerCellTemplates = [this] {
        CPageCtrl* page = subjectFrame_ ? subjectFrame_->Page() : nullptr;
        if (!page)
            return;
        page->DeleteAllOS();
        page->LoadSettingsData();
        std::vector<CellBaseTemplete*> templates;
        CollectCellTemplates(templates);
        for (CellBaseTemplete* templete : templates)
            page->Add2TempleteMap(templete);
    };
    db_map* map = mapStore_.get();
    db_sample* samples = sampleStore_.get();
    using Purged = tablestore::CachedTable::Purged;
    hooks.cleanUp.purgeMap = [map](const std::function<bool()>& stop) {
        return map->Purge(stop).outcome == Purged::Outcome::kDone;
    };
    hooks.cleanUp.purgeSamples = [samples](const std::function<bool()>& stop) {
        return samples->Purge(stop).outcome == Purged::Outcome::kDone;
    };
    ruleView_ = new CLeftRuleView(std::move(hooks));
    // Whatever loads the head (the sheet, the default rule) replaces the rule an item showed;
    // the tree marks its item again after loading it.
    if (CRuleHead* head = ruleFrame_->Head())
        connect(head, &CRuleHead::RuleLoaded, ruleView_, &CLeftRuleView::ForgetShownItem);
    leftView_->AddView(ruleView_, QStringLiteral("出题规则"), CLeftTabView::kRuleTab);

    subjectView_ = new CLeftSubjectView(*cipher_);
    subjectView_->SetOpenCallback([this](const std::string& text) {
        if (subjectFrame_)
            subjectFrame_->OpenStoredSet(text);
    });
    leftView_->AddView(subjectView_, QStringLiteral("题目保存"), CLeftTabView::kSubjectTab);
    subjectFrame_->SetSaveHook([this](const std::string& storedText, const std::wstring&,
                                      plat::WriteFailure* failure) {
        using Result = CRightSubjectFrame::SaveResult;
        if (!subjectView_ || !subjectView_->SaveSubject(storedText, failure))
            return Result::kFailed;
        // The list answers true too when the user declined to overwrite the set of the name:
        // the set is stored only when the list now holds this text under its name.
        const auto& sets = subjectView_->Sets();
        const auto set = sets.find(subject_table::NameOfSet(storedText));
        return set != sets.end() && set->second == storedText ? Result::kStored : Result::kDeclined;
    });

    ruleFiles_ = std::make_unique<RuleFiles>(
        MakeDialogRuleFileChooser(), [this](const std::string& ruleText, int kind) {
            if (!ruleView_)
                return false;
            // The window stayed usable while the import ran: a rule changed meanwhile is asked
            // about first, and on Cancel it stays shown while the imported rule is placed.
            keepShownRule_ = ruleFrame_ && !ruleFrame_->ConfirmLeave();
            const bool placed = ruleView_->OnRuleArrived(ruleText, kind);
            keepShownRule_ = false;
            return placed;
        });
    RuleFrameHooks ruleHooks;
    ruleHooks.saveRule = [this](const std::string& ruleText) {
        return ruleView_ && ruleView_->OnRuleArrived(ruleText, 0);
    };
    // A rule leaves the program with the whole folder path of its place in the rule tree.
    ruleHooks.exportName = [this](const std::wstring& ruleName) {
        return ruleView_ ? ruleView_->ExportName(ruleName) : ruleName;
    };
    ruleHooks.exportRule = [this, exportName = ruleHooks.exportName] {
        if (CRuleHead* head = ruleFrame_ ? ruleFrame_->Head() : nullptr)
            ruleFiles_->ExportCommand(*head, exportName);
    };
    ruleHooks.importRule = [this] {
        // The imported rule takes the head's place; a running import is told first.
        if (ruleFiles_->Importing() || ruleFrame_->ConfirmLeave())
            ruleFiles_->ImportCommand();
    };
    ruleFrame_->SetHooks(std::move(ruleHooks));
}

void CMainFrame::OnLayoutStyle() {
    if (!rightSplit_)
        return;
    const QSize area = rightSplit_->size();
    layoutStyle_ = 1 - layoutStyle_;
    if (layoutStyle_ == 1) {
        rightSplit_->setOrientation(Qt::Horizontal);
        rightSplit_->setSizes({area.width() / 2, area.width() - area.width() / 2});
    } else {
        rightSplit_->setOrientation(Qt::Vertical);
        rightSplit_->setSizes({area.height() / 2, area.height() - area.height() / 2});
    }
    if (QAction* toggle = ruleFrame_->Action(CRightRuleFrame::ID_LAYOUT))
        toggle->setChecked(layoutStyle_ == 1);
}

void CMainFrame::ShowAtStart() {
    // A stored text longer than any geometry the window writes is not one.
    constexpr size_t kMaxGeometryText = 4096;
    const std::string stored = ShellRegistry::Read(ShellRegistry::kGeometry);
    const bool restored =
        !stored.empty() && stored.size() <= kMaxGeometryText &&
        restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(stored)));
    if (restored)
        show();
    else
        showMaximized();
    // The layout's proportions at the size the window has now; the splitters keep them when
    // the window's size changes later (a window manager maximises it after the show).
    SetLayoutProportions();
}

void CMainFrame::ShowFromOutside() {
    showMaximized();
    raise();
    activateWindow();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    if (!exited_) {
        // The changed rule is asked about first, then the sheet not kept since it changed;
        // Cancel at either keeps the window.
        if (!closeUnasked_ && ((ruleFrame_ && !ruleFrame_->ConfirmLeave()) ||
                               (subjectFrame_ && !subjectFrame_->ConfirmLeave()))) {
            event->ignore();
            return;
        }
        hide();
        OnExit();
    }
    event->accept();
}

void CMainFrame::CloseWithoutQuestion() {
    closeUnasked_ = true;
    close();
}

void CMainFrame::OnExit() {
    if (exited_)
        return;
    exited_ = true;
    // A running import rolls back, or reaches the rule tree when its store has committed.
    if (ruleFiles_)
        ruleFiles_->StopImport();
    // The start's clean-up ends at its next statement (what it leaves, a later start deletes),
    // so that it holds up neither the close nor the backup of data.db below.
    if (ruleView_)
        ruleView_->StopCleanUp();
    settingsSaves_.Check(
        ShellRegistry::Write(ShellRegistry::kGeometry, saveGeometry().toBase64().toStdString()),
        "the window's geometry");
    if (userToolbars_)
        settingsSaves_.Check(userToolbars_->SavePlacement(), "the toolbars' placement");
    // The pump lets an engine's output through while the core queue waits for its worker.
    exitReport_ = services_->Exit(
        [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
    if (tray_)
        tray_->hide();
    progressTimer_.stop();
    expiryTimer_.stop();
    idleTimer_.stop();
}

void CMainFrame::OnProgressTick() {
    CoreQueue& core = services_->Core();
    int progress = core.IsBusy() && ruleFrame_ ? core.Progress() : -1;
    if (progress == -1 && ruleFiles_)
        progress = ruleFiles_->ImportProgress();
    if (progress != -1) {
        if (!progressOn_) {
            progressOn_ = true;
            progress_->setRange(0, 1000);
            progress_->show();
        }
        progress_->setValue(std::clamp(progress, 0, 1000));
        percentPane_->setText(QStringLiteral("%1%").arg(progress / 10));
    } else if (progressOn_) {
        progressOn_ = false;
        progress_->hide();
        percentPane_->setText(QString::fromStdWString(kDoneText));
    }
    if (tick_ == 0 || tick_ == 5)
        ShowConnection(services_->Messages().ClientReady(), tick_ == 0 ? 0 : 1);
    tick_ = (tick_ + 1) % 10;
    if (ruleFrame_)
        ruleFrame_->UpdateCommands();
    if (subjectFrame_)
        subjectFrame_->UpdateCommands(core.IsBusy());
}

void CMainFrame::ShowConnection(bool ready, int phase) {
    connectionPane_->setText(QString::fromStdWString(ready ? kConnectedText : kConnectingText));
    iconPane_->SetPicture(statusIcons_[StatusIconIndex(ready, phase)]);
}

void CMainFrame::OnExpiryTick() {
    services_->Messages().ExpirePending();
}

void CMainFrame::OnIdleTick() {
    BusDispatch<MSG_IDLE>(GetTivolkPtr());
}

QString CMainFrame::ConnectionText() const {
    return connectionPane_->text();
}

QPixmap CMainFrame::ConnectionPicture() const {
    return iconPane_->Picture();
}

QString CMainFrame::PercentText() const {
    return percentPane_->text();
}

bool CMainFrame::ProgressShown() const {
    return progressOn_;
}

void CMainFrame::QueueNotice(std::wstring title, std::wstring text) {
    if (notices_.Push(std::move(title), std::move(text)))
        QTimer::singleShot(0, this, &CMainFrame::ShowNotices);
}

void CMainFrame::ShowNotices() {
    for (const NoticeQueue::Notice& notice : notices_.TakeAll())
        plat::MessageBox(notice.text, notice.title, plat::MB_OK | plat::MB_ICONINFORMATION);
}

intptr_t CMainFrame::f_MSG_IDLE() {
    assertions_.Step([this](int type, const std::string& body) {
        return services_->Client() && services_->Messages().SendRequest(type, body);
    });
    return 0;
}

intptr_t CMainFrame::f_MSG_DIAGNOSTIC_TEXT(const char* text) {
    if (text)
        assertions_.Record(text);
    return 0;
}

intptr_t CMainFrame::f_MSG_NOTICE_TEXT(const std::wstring* text) {
    if (text)
        QueueNotice(std::wstring(), *text);
    return 0;
}

intptr_t CMainFrame::f_MSG_SHOW_NOTICES(const ServiceNotice* notice) {
    if (notice)
        QueueNotice(notice->title, notice->text);
    return 0;
}

intptr_t CMainFrame::f_MSG_SERVICE_REJECTED(const std::wstring* text) {
    if (text)
        QueueNotice(kRejectTitle, *text);
    services_->StopClient();
    return 0;
}

intptr_t CMainFrame::f_MSG_CLOSE_FRAME() {
    QTimer::singleShot(0, this, [this] { close(); });
    return 0;
}

intptr_t CMainFrame::f_MSG_SHOW_MESSAGE(const ServiceNotice* notice) {
    if (notice)
        QueueNotice(std::wstring(), notice->text);
    return 0;
}

intptr_t CMainFrame::f_MSG_OPEN_URL(const std::wstring* url) {
    if (url)
        QDesktopServices::openUrl(QUrl(QString::fromStdWString(*url), QUrl::StrictMode));
    return 0;
}

intptr_t CMainFrame::f_MSG_RULE_RECEIVED(const serialize_utf8* node) {
    if (!node)
        return 0;
    // The user's yes reaches the importer, which stores the sub-rules; the main rule goes to
    // the rule tree.
    struct Importer final : iRuleImporter {
        bool ImportRuleExport(const std::string& exportText, std::string* mainRuleText) override {
            asked = true;
            return RuleFiles::ImportExport(exportText, mainRuleText, &failure);
        }
        bool asked = false;
        std::wstring failure;
    } importer;
    const std::string mainRule = AcceptReceivedRule(*node, importer);
    if (!importer.asked)
        return 0;  // not a usable rule, or the user said no
    if (!mainRule.empty() && ruleView_) {
        ruleView_->OnRuleArrived(mainRule, 2);  // which tells the user how the rule fared
        return 0;
    }
    QueueNotice(std::wstring(), std::wstring(kReceiveFailedText) +
                                    (importer.failure.empty() ? kNotInTreeText : importer.failure) +
                                    L"。");
    return 0;
}
