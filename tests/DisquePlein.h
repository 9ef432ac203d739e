#pragma once
// A full disk for the length of a scope: a file size limit stands for it, even for root
// (a write past it fails with EFBIG, the signal it raises ignored). The limit and the
// signal's handling are put back at the end of the scope.
#include <csignal>
#include <sys/resource.h>

namespace essai {

class DisquePlein {
public:
    // Room for octets bytes in any one file.
    explicit DisquePlein(rlim_t octets)
    {
        getrlimit(RLIMIT_FSIZE, &avant_);
        signalAvant_ = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit plein = avant_;
        plein.rlim_cur = octets;
        pose_ = setrlimit(RLIMIT_FSIZE, &plein) == 0;
    }
    ~DisquePlein()
    {
        setrlimit(RLIMIT_FSIZE, &avant_);
        std::signal(SIGXFSZ, signalAvant_);
    }
    DisquePlein(const DisquePlein&) = delete;
    DisquePlein& operator=(const DisquePlein&) = delete;
    // Whether the limit could be set.
    bool pose() const { return pose_; }

private:
    struct rlimit avant_ {};
    void (*signalAvant_)(int) = nullptr;
    bool pose_ = false;
};

} // namespace essai
