/*
 * Builds the shell's services in dependency order, starts and stops the network client among them,
 * and runs the exit sequence. Later services hold references to earlier ones, so both the
 * constructor and the destructor depend on their statement order. StartClient links the client and
 * the service messages both ways. Exit runs its steps once and reports how far saving and backing
 * up got; the destructor then frees the objects.
 */
#include "app/shell/ShellServices.h"

#include "app/shell/ShellRegistry.h"
#include "app/store/DatabaseBackup.h"
#include "foundation/bindings/Msg.h"

ShellServices::ShellServices(Options options) : options_(std::move(options)) {
    guard_ = std::make_unique<DatabaseGuard>(options_.tables);
    // The callback keeps a plain pointer to the guard. It stays valid because guard_ is released
    // only after the destructor's body, so even the settings' last flush can still report to it.
    settings_ = std::make_unique<LocalDataHelper>(
        [guard = guard_.get()](const std::string& why) { return guard->Found(why); });
    guard_->Tell();
    pending_ = std::make_unique<PendingRequests>(options_.clock);
    core_ = std::make_unique<CoreQueue>(options_.core);
    messages_ = std::make_unique<ServiceMessages>(*pending_, *core_);
    generation_ = std::make_unique<GenerationRequest>(*messages_, *pending_, *core_);
}

ShellServices::~ShellServices() {
    core_->Stop();
    StopClient();
    messages_->SetClient(nullptr);
    // The client goes before the messages it calls; the messages before the queue they post to.
    client_.reset();
    generation_.reset();
    messages_.reset();
    core_.reset();
    pending_.reset();
    settings_.reset();  // flushes
}

bool ShellServices::StartClient(uint16_t port, std::vector<std::string> hostNames) {
    // A client whose Start failed stays in client_, so a second call returns false without trying
    // again.
    if (client_ || exited_)
        return false;
    client_ = std::make_unique<CNetClient>(messages_.get(), options_.client);
    messages_->SetClient(client_.get());
    return client_->Start(port, std::move(hostNames), messages_->Handler());
}

void ShellServices::StopClient() {
    if (client_)
        client_->Stop();
}

ShellServices::ExitReport ShellServices::Exit(const std::function<void()>& pump) {
    ExitReport report;
    if (exited_)
        return report;
    exited_ = true;
    core_->Stop(pump);  // the running engine first, then the worker
    StopClient();
    report.settingsSaved = settings_->Flush();
    report.backedUp = guard_->BackUp();
    // Only a verified copy is recorded: "backup" never names a copy that failed.
    if (report.backedUp)
        report.recorded = ShellRegistry::Write(ShellRegistry::kBackup, BackupFile());
    // Reached both when the copy failed and when only the registry write did.
    if (!report.recorded)
        SendDiagnostic("MainFrm.cpp", "CMainFrame::OnExit", 1171, "BackUpUserDb()");
    return report;
}

std::string ShellServices::DatabaseFile() {
    return database_backup::DatabaseFile();
}

std::string ShellServices::BackupFile() {
    return database_backup::CopyPath(kDatabaseName);
}
