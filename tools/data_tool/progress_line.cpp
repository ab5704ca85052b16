/*
 * Keeps one status line on the terminal by returning to its start and erasing it before each
 * redraw; calls that change neither the step nor the whole percent write nothing.
 */
#include "progress_line.h"

#include <cstdio>

#include <unistd.h>

ProgressLine::ProgressLine(std::string subject) : subject_(std::move(subject)), terminal_(isatty(2) == 1) {}

ProgressLine::~ProgressLine()
{
    clear();
}

void ProgressLine::show(const std::string& step, double fraction)
{
    const int percent = fraction < 0 ? -1 : static_cast<int>(fraction * 100);
    if (!terminal_ || (step == step_ && percent == percent_)) return;
    step_ = step;
    percent_ = percent;
    std::fprintf(stderr, "\r\033[K%s: %s", subject_.c_str(), step.c_str());
    if (percent >= 0) std::fprintf(stderr, " %d%%", percent);
    std::fflush(stderr);
    shown_ = true;
}

void ProgressLine::clear()
{
    if (!shown_) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    shown_ = false;
    // Forgetting the step lets show() draw the same named step again.
    step_.clear();
}
