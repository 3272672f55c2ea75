#include "app/shell/ShellServices.h"

#include <errno.h>
#include <sys/stat.h>

#include <cstring>

#include "app/shell/ShellRegistry.h"
#include "foundation/LogBinding.h"
#include "foundation/MsgCenter/Msg.h"
#include "platform/nelvar/Nelvar.h"
#include "services/tablestore/db_global.h"

namespace {

constexpr const char kConnectionPrefix[] = "SQLITE:";

// The folder that holds data.db, ending with '/'; "" when unknown.
std::string DatabaseFolder() {
    const std::string connection = db_global::Connection();
    const size_t prefix = sizeof kConnectionPrefix - 1;
    if (connection.size() <= prefix)
        return std::string();
    std::string file = connection.substr(prefix);
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

// A real folder (not a link) at path, made when missing.
bool MakeFolder(const std::string& path) {
    struct stat info;
    if (lstat(path.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode);
    return mkdir(path.c_str(), 0755) == 0 ||
           (errno == EEXIST && lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode));
}

}  // namespace

ShellServices::ShellServices(Options options) : options_(std::move(options)) {
    settings_ = std::make_unique<LocalDataHelper>();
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
    report.backedUp = BackUpUserDb();
    // Only a verified copy is recorded: "backup" never names a copy that failed.
    if (report.backedUp)
        report.recorded = ShellRegistry::Write(ShellRegistry::kBackup, BackupFile());
    if (!report.recorded)
        SendDiagnostic("MainFrm.cpp", "CMainFrame::OnExit", 1171, "BackUpUserDb()");
    return report;
}

std::string ShellServices::DatabaseFile() {
    const std::string folder = DatabaseFolder();
    return folder.empty() ? std::string() : folder + kDatabaseName;
}

std::string ShellServices::BackupFile() {
    const std::string folder = DatabaseFolder();
    return folder.empty() ? std::string() : folder + kBackupFolder + "/" + kDatabaseName;
}

bool ShellServices::BackUpUserDb() {
    const std::string folder = DatabaseFolder();
    if (folder.empty())
        return false;
    if (!MakeFolder(folder + kBackupFolder)) {
        LogError("Backup of data.db: %s%s is not a folder that can be used", folder.c_str(),
                 kBackupFolder);
        return false;
    }
    std::string error;
    if (!nelvar::Backup(DatabaseFile(), BackupFile(), &error)) {
        LogError("Backup of data.db failed: %s", error.c_str());
        return false;
    }
    return true;
}
