// A status line for the long steps of an import, rewritten in place on standard error.
// It is shown only when standard error is a terminal, so that logs and failures keep
// one line each, and it is cleared again before anything else is printed.
#pragma once

#include <string>

class ProgressLine {
public:
    explicit ProgressLine(std::string subject);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // "subject: step 37%"; a fraction below 0 shows the step alone.
    void show(const std::string& step, double fraction = -1);
    void clear();

private:
    std::string subject_;
    std::string step_;
    int percent_ = -2;
    bool terminal_;
    bool shown_ = false;
};
