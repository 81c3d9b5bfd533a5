// The dispatch compared with an independent model (testdata/dispatch_model.py, written from the
// DOM Level 3 Events dispatch algorithm and the ActionScript 3 reference): for every scenario the
// model prints, the same display tree is built of movie-layer objects whose script objects are
// dispatchers, host functions listen and act, events are dispatched, and the calls, results and
// listener-error flags must be the model's, line for line. The model's table scenarios come first,
// then 300 seeded random ones.

#include "uikit/kernel/test_child_process.h"
#include "uikit/orl/as3/classes/events/events_test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace Calyxa::Orl::AS3 {
namespace {

using Testing::TestDisplayObject;

// Splits a line at whitespace: runs of spaces yield no empty words, and a blank line yields an
// empty vector.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

struct Scenario {
  std::string name;
  std::vector<std::vector<std::string>> lines;  // the scenario's lines, "expect" lines included
};

// Groups the model's output into scenarios. A "scenario" line opens a new one, named by its second
// word or left unnamed. Each later non-blank line joins it, except "end". Lines before the first
// "scenario" are dropped.
std::vector<Scenario> ReadScenarios(const std::string& text) {
  std::vector<Scenario> scenarios;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> words = Words(line);
    if (words.empty()) continue;
    if (words[0] == "scenario") {
      scenarios.push_back({words.size() > 1 ? words[1] : "", {}});
    } else if (!scenarios.empty() && words[0] != "end") {
      scenarios.back().lines.push_back(words);
    }
  }
  return scenarios;
}

class DispatchModelTest : public Testing::EventsTest {
 protected:
  // A registration kept under its id, so that "later" lines and the add:/remove: actions can refer
  // to it by id.
  struct Registration {
    std::string node, type, tag;
    bool capture = false;
    int32_t priority = 0;
  };

  // Runs one scenario; its transcript, and the expected one, line by line.
  void Run(const Scenario& scenario, std::vector<std::string>& actual, std::vector<std::string>& expected) {
    std::map<std::string, TestDisplayObject*> nodes;
    std::vector<std::string> nodeOrder;
    // Maps each script object to its node name, so a transcript line can name the event's current
    // target.
    std::map<Object*, std::string> names;
    std::map<std::string, std::vector<std::string>> actions;
    std::map<std::string, Value> functions;
    std::map<std::string, Registration> registrations;
    Value lastEvent;

    // Every registration made here is strong (weak = false). A removal uses the same type,
    // function and capture flag that the registration recorded.
    auto registerNow = [&](const std::string& id, bool add) {
      const Registration& r = registrations[id];
      EventDispatcherInstance* dispatcher = DispatcherOf(nodes[r.node]);
      if (add) {
        dispatcher->AddEventListener(Type(r.type.c_str()), functions[r.tag], r.capture, r.priority, false);
      } else {
        dispatcher->RemoveEventListener(Type(r.type.c_str()), functions[r.tag], r.capture);
      }
    };

    for (const std::vector<std::string>& w : scenario.lines) {
      const std::string& op = w[0];
      if (op == "node") {
        // The line reads "node <name> <parent> <0|1>"; a parent of "-" makes a root object.
        TestDisplayObject* object = NewDisplay(w[2] == "-" ? nullptr : nodes[w[2]], w[3] == "1");
        nodes[w[1]] = object;
        nodeOrder.push_back(w[1]);
        // Only objects that have a dispatcher are named. An unnamed current target prints as an
        // empty word, because operator[] inserts "".
        if (DispatcherOf(object)) names[DispatcherOf(object)] = w[1];
      } else if (op == "fn") {
        const std::string tag = w[1];
        for (size_t i = 2; i < w.size(); ++i) {
          if (w[i] != "-") actions[tag].push_back(w[i]);
        }
        // The tag is captured by value because the loop's line dies with the iteration. The maps
        // are captured by reference, and they outlive every dispatch of this Run. The actions are
        // read when the listener is called.
        functions[tag] = Function([&, tag](EventInstance* event) {
          // An ASSERT inside the listener returns only from the listener; the test loop's
          // HasFatalFailure check is what stops the test.
          ASSERT_NE(event, nullptr);
          actual.push_back("call " + tag + " " + names[event->GetCurrentTarget()] + " " +
                           std::to_string(event->GetEventPhase()));
          for (const std::string& action : actions[tag]) {
            if (action == "stop") {
              event->StopPropagation();
            } else if (action == "stopnow") {
              event->StopImmediatePropagation();
            } else if (action == "prevent") {
              event->PreventDefault();
            } else if (action == "throw") {
              // Raising the error ends the listener at once, so its remaining actions do not run.
              // The dispatcher must absorb the error: the check after DispatchEvent demands no
              // pending exception, and the error shows only as a "flag" line.
              vm->ThrowError(VM::Error(*vm, 1));
              return;
            } else if (action.rfind("add:", 0) == 0) {
              registerNow(action.substr(4), true);
            } else if (action.rfind("remove:", 0) == 0) {
              registerNow(action.substr(7), false);
            }
          }
        });
      } else if (op == "on" || op == "later") {
        // The fields are "<id> <node> <type> <capture> <priority> <tag>". "later" only records the
        // registration, so that an add: action can make it during a dispatch.
        registrations[w[1]] = Registration{w[2], w[3], w[6], w[4] == "1", int32_t(std::stoi(w[5]))};
        if (op == "on") registerNow(w[1], true);
      } else if (op == "dispatch" || op == "again") {
        if (op == "dispatch") {
          // "again" sends the previous event object a second time, which exercises the path for an
          // event that was dispatched before.
          lastEvent = Value(static_cast<Object*>(NewEvent(w[2].c_str(), w[3] == "1", w[4] == "1")));
        }
        bool notPrevented = false;
        ASSERT_TRUE(DispatcherOf(nodes[w[1]])->DispatchEvent(lastEvent, &notPrevented));
        ASSERT_FALSE(vm->IsExceptionPending());
        actual.push_back(std::string("result ") + (notPrevented ? "true" : "false"));
        // Flags are reported in node-creation order and then cleared, so each dispatch reports
        // only the listener failures it caused.
        for (const std::string& name : nodeOrder) {
          TestDisplayObject* object = nodes[name];
          if (object->GetFlags2() & DisplayObject::Flag2_ListenerFailed) actual.push_back("flag " + name);
          object->SetFlags2(DisplayObject::Flag2_ListenerFailed, false);
        }
      } else if (op == "expect") {
        std::string line;
        // Rejoins the words with single spaces, so spacing in the model's output never affects the
        // comparison.
        for (size_t i = 1; i < w.size(); ++i) line += (i > 1 ? " " : "") + w[i];
        expected.push_back(line);
      }
    }
  }
};

TEST_F(DispatchModelTest, DispatchFollowsTheModelInEveryScenario) {
  const std::string script = std::string(VISTREL_SOURCE_DIR) + "/uikit/orl/as3/classes/events/testdata/dispatch_model.py";
  const Calyxa::Testing::ChildResult model = Calyxa::Testing::RunChildProcess({Calyxa::Testing::Python3(), script, "300", "117"});
  ASSERT_EQ(model.ExitCode, 0) << "the model did not run";
  const std::vector<Scenario> scenarios = ReadScenarios(model.Output);
  // The count of 310 is the model's table scenarios plus the 300 random ones, which means there
  // are 10 table scenarios.
  ASSERT_EQ(scenarios.size(), 310u);
  size_t calls = 0;
  for (const Scenario& scenario : scenarios) {
    std::vector<std::string> actual, expected;
    Run(scenario, actual, expected);
    if (HasFatalFailure()) return;
    // Walks to the longer transcript and pads the shorter with "(nothing)", so a missing or extra
    // line fails at its own index.
    for (size_t i = 0; i < std::max(actual.size(), expected.size()); ++i) {
      const std::string got = i < actual.size() ? actual[i] : "(nothing)";
      const std::string want = i < expected.size() ? expected[i] : "(nothing)";
      ASSERT_EQ(got, want) << "scenario " << scenario.name << ", line " << i + 1;
    }
    // Counts the "call" lines over all scenarios, for the check below.
    for (const std::string& line : actual) calls += line.rfind("call ", 0) == 0;
    ForgetAll();
  }
  // The random scenarios do call listeners: the comparison is not one of empty transcripts.
  EXPECT_GT(calls, 500u);
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
