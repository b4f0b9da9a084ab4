// Script playback: how the keyboard and the mouse driver take the steps of
// the installed Script (script.h), as a person's hands would give them.
#include "platform/pc/install.h"
#include "platform/pc/pcstate.h"

namespace pc {

namespace detail {

namespace {

bool ScriptExhausted(const State& s) { return s.script.ended && s.script.steps.empty(); }

void StartMouseStep(State& s) {
    while (!s.script.steps.empty() && !s.script.steps.front().isKey && s.mousePollsLeft <= 0) {
        const host::Script::Step& step = s.script.steps.front();
        if (step.polls > 0) {
            s.mousePollsLeft = step.polls;
            s.scriptMouse = true;
            PointerAt(s.mouse, step.x, step.y);
            s.mouse.buttons = step.buttons;
            return;
        }
        s.script.steps.pop_front();
    }
}

}  // namespace

// The program looks at the keyboard and not at the mouse (a blocking read, or
// several key tests with no mouse poll between them): the script's mouse steps in
// front of the next key go by unseen, as a hand moving while nobody looks.
void SkipUnwatchedMouseSteps(State& s) {
    bool skipped = false;
    while (!s.script.steps.empty() && !s.script.steps.front().isKey) {
        const host::Script::Step& step = s.script.steps.front();
        PointerAt(s.mouse, step.x, step.y);
        s.scriptMouse = true;
        s.script.steps.pop_front();
        skipped = true;
    }
    if (skipped) {
        s.mousePollsLeft = 0;
        s.pendingRelease = false;
        s.mouse.buttons = 0;
    }
}

// The program found the keyboard buffer empty: the script types its next key.
void TypeScriptKey(State& s) {
    if (!s.script.steps.empty() && s.script.steps.front().isKey) {
        s.keys.push_back(s.script.steps.front().key);
        s.script.steps.pop_front();
        s.news = true;
    }
}

// A keyboard call with nothing left to type and nobody at a window: the run
// ends as the break ends it.
void EndIfNoMoreKeys(State& s) {
    if (!s.keys.empty() || !ScriptExhausted(s) || s.backend->CanDeliverKeys()) return;
    if (s.noKeysEnd != nullptr) s.noKeysEnd();
    ConsoleWrite("^C\n");
    Terminate(255);
}

// One poll of function 3 as the script sees it.
void ScriptMousePoll(State& s) {
    if (s.mousePollsLeft <= 0) StartMouseStep(s);
    if (s.mousePollsLeft > 0) {
        if (--s.mousePollsLeft == 0) {
            // The step's state was seen for its polls; then the hand lets go.
            s.script.steps.pop_front();
            s.pendingRelease = true;
        }
    }
}

}  // namespace detail

void AppendScript(const host::Script& more, bool ended) {
    detail::State& s = detail::S();
    for (const auto& step : more.steps) s.script.steps.push_back(step);
    s.script.ended = ended;
    s.unwatchedKeyTests = 0;
}

}  // namespace pc
