#pragma once
// What the main frame owns of the shell besides its widgets, made and ended in a fixed order.
//
// Construction (the frame's constructor, after the frame is the bus host): the check of
// data.db (DatabaseGuard, before anything opens it), the settings service (LocalDataHelper,
// whose damaged tree the guard keeps too), then what the start found told once; the
// pending-request table, the core queue (its worker starts at once), the service messages (they
// answer MSG_SERVICE_REQUEST, MSG_SERVICE_READY and MSG_FRAME_SERVICE_STATE from now on) and
// the generation commands of the rule frame.
// StartClient (the frame's OnCreateClient, once the frame is built) makes the service client
// and starts it with the service messages as its frame handler.
//
// Exit (the frame's close, after its window is hidden): the running engine and the core queue
// are stopped, then the service client, then the settings are written; only then is data.db
// copied into db.backup/data.db beside it (DatabaseGuard::BackUp: SQLite's backup, verified by
// an integrity check and the guard's check of every row; never the copy of a start that found
// data.db damaged), and the registry value "backup" is written only for a verified copy. The
// destructor ends what Exit has not (without the backup).
//
// Threads: every operation on the UI thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/client/NetClient.h"
#include "app/shell/CoreQueue.h"
#include "app/shell/DatabaseGuard.h"
#include "app/shell/GenerationRequest.h"
#include "app/shell/PendingRequests.h"
#include "app/shell/ServiceMessages.h"
#include "app/store/DatabaseBackup.h"
#include "app/store/LocalDataHelper.h"

class ShellServices {
public:
    static constexpr const char* kBackupFolder = database_backup::kFolder;
    static constexpr const char* kDatabaseName = database_backup::kDatabaseName;

    struct Options {
        CoreQueueOptions core;
        NetClientTiming client;
        PendingRequests::Clock clock;  // empty: the steady clock
        // The tables of data.db kept above the shell (the problem sets), checked at start and
        // in the backup beside the stores' own.
        std::vector<database_check::TableShape> tables;
    };

    struct ExitReport {
        bool settingsSaved = false;  // nothing of the settings is left unsaved
        bool backedUp = false;       // db.backup/data.db is a verified copy
        bool recorded = false;       // the registry holds its path as "backup"
    };

    explicit ShellServices(Options options = Options());
    ~ShellServices();
    ShellServices(const ShellServices&) = delete;
    ShellServices& operator=(const ShellServices&) = delete;

    // Makes and starts the service client (once); false when it does not start.
    bool StartClient(uint16_t port, std::vector<std::string> hostNames);
    // Stops the service client for the rest of the run (after the service's reject).
    void StopClient();

    // The exit sequence. pump, when given, is called while the core queue's worker is waited
    // for (see CoreQueue::Stop). Later calls do nothing and report nothing done.
    ExitReport Exit(const std::function<void()>& pump = {});

    LocalDataHelper& Settings() { return *settings_; }
    PendingRequests& Pending() { return *pending_; }
    CoreQueue& Core() { return *core_; }
    ServiceMessages& Messages() { return *messages_; }
    GenerationRequest& Generation() { return *generation_; }
    CNetClient* Client() { return client_.get(); }

    // data.db and its backup copy: in the folder of the settings store (the user's data
    // folder).
    static std::string DatabaseFile();
    static std::string BackupFile();

private:
    Options options_;
    std::unique_ptr<DatabaseGuard> guard_;
    std::unique_ptr<LocalDataHelper> settings_;
    std::unique_ptr<PendingRequests> pending_;
    std::unique_ptr<CoreQueue> core_;
    std::unique_ptr<ServiceMessages> messages_;
    std::unique_ptr<GenerationRequest> generation_;
    std::unique_ptr<CNetClient> client_;
    bool exited_ = false;
};
