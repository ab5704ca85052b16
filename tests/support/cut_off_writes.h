// A full disk for the tests: while it lives, the file-size limit cuts every write to a
// file off at `bytes`, and the write fails (EFBIG) instead of the signal ending the
// test. POSIX only.
#pragma once

#include <sys/resource.h>

#include <csignal>

class CutOffWrites {
public:
    explicit CutOffWrites(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~CutOffWrites() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    CutOffWrites(const CutOffWrites&) = delete;
    CutOffWrites& operator=(const CutOffWrites&) = delete;

private:
    rlimit saved_;
    void (*previousHandler_)(int);
};
