#pragma once
// The stand-in service (build/bin/quorvex-service) as a child process of a test, listening on
// a free port of its own so that tests can run side by side. Its event lines (see
// app/service/StandInService.h) are read on the test's thread while it waits for them.
// The child ends with the fixture, and with the test process if that dies first.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/tree/serialize_utf8.h"

class ServiceProcess {
public:
    using Lines = std::vector<std::string>;

    explicit ServiceProcess(const std::vector<std::string>& options = {}) {
        std::vector<std::string> args = {std::string(VARNEL_BIN_DIR) + "/quorvex-service",
                                         "--port=0"};
        args.insert(args.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0)
            return;
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            // Only async-signal-safe calls until exec.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)
                _exit(127);
            dup2(out[1], STDOUT_FILENO);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        fd_ = out[0];
        fcntl(fd_, F_SETFL, O_NONBLOCK);
        if (pid_ < 0)
            return;
        if (WaitUntil([](const Lines& lines) { return !lines.empty(); }) &&
            lines_[0].rfind("port ", 0) == 0)
            port_ = static_cast<uint16_t>(std::atoi(lines_[0].c_str() + 5));
    }

    ~ServiceProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (waitpid(pid_, &status, WNOHANG) == 0) {
                if (std::chrono::steady_clock::now() > end) {
                    kill(pid_, SIGKILL);
                    waitpid(pid_, &status, 0);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        if (fd_ >= 0)
            close(fd_);
    }

    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    // The port it listens on; 0 when it did not start.
    uint16_t Port() const { return port_; }

    // Reads event lines until the predicate holds for all lines read so far, or the limit.
    bool WaitUntil(const std::function<bool(const Lines&)>& holds,
                   std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            ReadAvailable();
            if (holds(lines_))
                return true;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0 || fd_ < 0)
                return false;
            pollfd p{fd_, POLLIN, 0};
            poll(&p, 1, static_cast<int>(std::min<int64_t>(left.count(), 100)));
        }
    }

    // Waits until at least count lines begin with prefix.
    bool WaitForCount(const std::string& prefix, size_t count,
                      std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        return WaitUntil([&](const Lines&) { return Count(prefix) >= count; }, limit);
    }

    // Lines read so far that begin with prefix (reads what has arrived first).
    size_t Count(const std::string& prefix) {
        ReadAvailable();
        size_t n = 0;
        for (const std::string& line : lines_)
            n += line.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }

    const Lines& AllLines() {
        ReadAvailable();
        return lines_;
    }

private:
    void ReadAvailable() {
        if (fd_ < 0)
            return;
        char chunk[4096];
        for (;;) {
            const ssize_t n = read(fd_, chunk, sizeof chunk);
            if (n <= 0)
                break;
            partial_.append(chunk, static_cast<size_t>(n));
        }
        for (size_t at; (at = partial_.find('\n')) != std::string::npos;) {
            lines_.push_back(partial_.substr(0, at));
            partial_.erase(0, at + 1);
        }
    }

    pid_t pid_ = -1;
    int fd_ = -1;
    uint16_t port_ = 0;
    std::string partial_;
    Lines lines_;
};

// A request as the program frames it: root "HEAD" with "FRAME_HEAD"; a generation request
// (8981) also carries a small rule and the sequence number.
inline std::string ServiceRequestText(int type, int sequence = 0) {
    serialize_utf8 root("HEAD");
    if (type == 8981) {
        serialize_utf8* rule = root.add_child("RULE");
        serialize_utf8* rh = rule->add_child("RH");
        rh->set_attr("RULE_ID", "1");
        rh->set_attr("RULE_NAME", "Addition to 20");
        rule->add_child("CORE")->set_attr("CORE", "1042");
    }
    serialize_utf8* head = root.add_child("FRAME_HEAD");
    if (type == 8981)
        head->set_attr_int("SEQUENCE", sequence);
    head->set_attr_int("SRVCOMMTYPE", type);
    head->set_attr("PT", "1");
    head->add_child("FDMD6");
    return root.generate(true);
}

// What a message from the service says, in one line: "TYPE TAG" then " seq=N" when it carries a
// sequence, " rule" when its root carries a rule equal to the one ServiceRequestText sends,
// " pushed" when its "FRAME_HEAD" carries a "RULE", " text" when it carries a notice or
// reject text; "unreadable" when it is not a message.
inline std::string ServiceMessageSummary(const std::string& text) {
    serialize_utf8 root;
    serialize_utf8* head = root.load(text) ? root.find_child("FRAME_HEAD") : nullptr;
    if (!head)
        return "unreadable";
    std::string line = head->get_attr("SRVCOMMTYPE") + " " + head->get_attr("SVR_TAG");
    if (!head->get_attr("SEQUENCE").empty())
        line += " seq=" + head->get_attr("SEQUENCE");
    serialize_utf8 sent;
    sent.load(ServiceRequestText(8981));
    if (const serialize_utf8* rule = root.find_child("RULE")) {
        if (rule->generate() == sent.find_child("RULE")->generate())
            line += " rule";
    }
    if (head->find_child("RULE"))
        line += " pushed";
    if (!head->get_attr("NOTICE_TEXT").empty() || !head->get_attr("REJECT_TEXT").empty())
        line += " text";
    return line;
}
