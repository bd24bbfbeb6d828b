/*
 * Implements the two windowless Dialogs: the headless one reports on standard error and never
 * waits, and the scripted one answers from queues that a test fills.
 */
#include "dialogs.h"

#include <cstdio>

#include "win1252.h"

namespace tl {

void HeadlessDialogs::message(const std::string& text) {
    std::string utf8 = win1252_to_utf8(text);
    // Carriage returns become line feeds so that multi-line box texts break on a terminal.
    for (char& c : utf8)
        if (c == '\r') c = '\n';
    std::fprintf(stderr, "%s\n", utf8.c_str());
    std::fflush(stderr);
}

std::optional<std::string> HeadlessDialogs::input(const std::string&, const std::string&, const std::string& preset) {
    return preset;
}

bool HeadlessDialogs::confirm(const std::string& text, bool default_answer) {
    message(text);
    return default_answer;
}

std::optional<std::string> ScriptedDialogs::input(const std::string&, const std::string&, const std::string& preset) {
    // Once the queue is used up, each further input keeps its preset; a queued nullopt plays a
    // cancelled box.
    if (inputs.empty()) return preset;
    auto v = inputs.front();
    inputs.pop_front();
    return v;
}

bool ScriptedDialogs::confirm(const std::string& text, bool default_answer) {
    // Every question is recorded, even when the default answer is taken.
    questions.push_back(text);
    if (answers.empty()) return default_answer;
    bool v = answers.front();
    answers.pop_front();
    return v;
}

}  // namespace tl
