// Bounds, hit tests and coordinate conversions of display objects against numpy: a tree four
// deep with a second branch, given random matrices (scale, rotation, skew, translation) 100
// times; testdata/bounds_oracle.py computes every expected answer from the same matrices and
// the shapes' own bounds.

#include "uikit/kernel/test_folder.h"
#include "uikit/orl/as3/classes/display/display_test_support.h"
#include "uikit/orl/as3/classes/geom/geom_classes.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace Calyxa::Orl::AS3::Testing {
namespace {

#ifdef VISTREL_PYTHON3
// Path of the Python interpreter given by the build; when the build gives none, the test skips
// before it touches the display tree.
const char* const kPython = VISTREL_PYTHON3;
#else
const char* const kPython = nullptr;
#endif

// Writes all queries to queries.txt in a fresh test folder and runs the oracle script with that
// file on its standard input. It splits what the script prints into lines at each newline, and
// text after the last newline is dropped. A failed popen gives no lines, which the count check in
// the test then reports.
std::vector<std::string> RunOracle(const std::string& input) {
  Calyxa::Testing::TestFolder folder("calyxa_display_bounds");
  const std::string in = folder.PathOf("queries.txt");
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the script reads it.
  std::ofstream(in) << input;
  const std::string command = std::string(kPython) + " " + VISTREL_TESTDATA_DIR + "/bounds_oracle.py < " + in;
  std::vector<std::string> lines;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return lines;
  std::string line;
  for (int c; (c = std::fgetc(pipe)) != EOF;) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line.push_back(char(c));
    }
  }
  pclose(pipe);
  return lines;
}

// Reads whitespace-separated numbers and stops at the first token that is not one: "1 2 x 3" gives
// {1, 2}.
std::vector<double> Numbers(const std::string& text) {
  std::vector<double> out;
  std::istringstream in(text);
  for (double v; in >> v;) out.push_back(v);
  return out;
}

class DisplayBoundsTest : public DisplayMovieTest {};

TEST_F(DisplayBoundsTest, BoundsHitsAndConversionsFollowTheMatrices) {
  if (!kPython) GTEST_SKIP() << "Debian's python3 is missing";
  DisplayObject* deep = Child("deep");
  DisplayObject* middle = FirstChild(deep);
  DisplayObject* inner = FirstChild(middle);
  DisplayObject* leaf = FirstChild(inner);
  DisplayObject* box = Child("box");
  DisplayObject* boxLeaf = FirstChild(box);
  DisplayObject* square = Child("square");
  ASSERT_TRUE(leaf && boxLeaf && square);
  // std::map visits names in sorted order, so the P and M lines come in the same order in every
  // trial.
  const std::map<std::string, DisplayObject*> nodes = {{"main", main_},   {"deep", deep}, {"middle", middle},   {"inner", inner},
                                                       {"leaf", leaf},    {"box", box},   {"boxLeaf", boxLeaf}, {"square", square}};
  std::map<std::string, Value> scripts;
  // Script-side receivers and arguments for the calls, one per node, made once and reused by every
  // trial.
  for (const auto& [name, object] : nodes) scripts[name] = Bind(object);

  std::ostringstream input;
  // 17 significant digits, so every double (and every float widened to one) reaches the oracle
  // unchanged.
  input.precision(17);
  for (const auto& [name, object] : nodes) {
    const char* parent = "-";
    // Finds the parent's name by comparing pointers; a parent outside the map leaves "-".
    for (const auto& [other, candidate] : nodes) {
      if (candidate == object->GetParent()) parent = other.c_str();
    }
    input << "P " << name << " " << parent << "\n";
  }
  // Each shape's own bounds under the identity matrix: the local rectangle the oracle then
  // transforms.
  for (const char* name : {"leaf", "boxLeaf", "square"}) {
    Render::RectF r;
    Render::Matrix2x4 identity;
    identity.SetIdentity();
    nodes.at(name)->GetBounds(&r, identity);
    input << "S " << name << " " << r.x1 << " " << r.y1 << " " << r.x2 << " " << r.y2 << "\n";
  }

  // One oracle question: the line sent, and a function returning the kit's answer, which was
  // already computed when the question was asked.
  struct Query {
    std::string text;
    std::function<Value()> run;
  };
  std::vector<Query> queries;
  // A fixed seed makes the matrices and points of all 100 trials the same on every run.
  std::mt19937 random(20261216);
  // Every draw comes from the one shared engine, so the order of the calls below fixes the whole
  // sequence.
  auto uniform = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); };
  const int kTrials = 100;
  for (int trial = 0; trial < kTrials; ++trial) {
    input << "T\n";
    for (const auto& [name, object] : nodes) {
      Render::Matrix2x4 m;
      m.SetIdentity();
      if (name != "main") {
        // Column 0 is the x axis scaled by sx and turned by angle; column 1 is the y axis scaled
        // by sy and turned by angle plus skew. With angle 0, skew 0, sx 2 and sy 1, the linear
        // part is [[2, 0], [0, 1]]. One draw in five makes sx negative, which mirrors the object.
        const double angle = uniform(-M_PI, M_PI), skew = uniform(-0.5, 0.5);
        const double sx = uniform(0.5, 2) * (uniform(0, 1) < 0.2 ? -1 : 1), sy = uniform(0.5, 2);
        m.M[0][0] = float(sx * std::cos(angle));
        m.M[1][0] = float(sx * std::sin(angle));
        m.M[0][1] = float(-sy * std::sin(angle + skew));
        m.M[1][1] = float(sy * std::cos(angle + skew));
        // Translation is a whole number in [-2000, 1999], that is, whole twips spanning about ±100
        // px: floor(37.26 * 20) = 745.
        m.M[0][3] = float(std::floor(uniform(-100, 100) * 20));
        m.M[1][3] = float(std::floor(uniform(-100, 100) * 20));
        object->SetMatrix(m);
      }
      // The oracle gets the matrix read back from the object rather than the one requested, and
      // main's identity too.
      m = object->GetMatrix();
      input << "M " << name << " " << m.M[0][0] << " " << m.M[1][0] << " " << m.M[0][1] << " " << m.M[1][1] << " " << m.M[0][3]
            << " " << m.M[1][3] << "\n";
    }
    // The queries of this trial run now, with these matrices; their texts go to the oracle.
    std::vector<std::string> texts;
    std::vector<Value> answers;
    // The answer is computed at this call, under this trial's matrices; the query only keeps its
    // copy until the comparison after all trials.
    auto ask = [&](const std::string& text, const Value& answer) {
      input << text << "\n";
      queries.push_back({text, [answer] { return answer; }});
    };
    // Each of 5 objects is measured against 7 targets (null, itself and five named nodes), giving
    // 35 getBounds queries per trial.
    for (const char* x : {"leaf", "inner", "deep", "boxLeaf", "square"}) {
      for (const char* t : {"null", "self", "main", "deep", "box", "square", "leaf"}) {
        const std::string target = std::string(t) == "self" ? x : t;
        const Value arg = target == "null" ? Value::GetNull() : scripts.at(target);
        ask("getBounds " + std::string(x) + " " + target, Call(scripts.at(x), "getBounds", {arg}));
      }
    }
    for (const auto& [a, b] : std::vector<std::pair<const char*, const char*>>{
             {"leaf", "boxLeaf"}, {"leaf", "square"}, {"boxLeaf", "square"}, {"deep", "box"}}) {
      ask(std::string("hitTestObject ") + a + " " + b, Call(scripts.at(a), "hitTestObject", {scripts.at(b)}));
    }
    // One random point per object, converted both ways with the same Point.
    for (const char* x : {"leaf", "boxLeaf"}) {
      const double px = uniform(-50, 150), py = uniform(-50, 150);
      std::ostringstream point;
      point.precision(17);
      point << px << " " << py;
      const Value p = New("flash.geom.Point", {Value(px), Value(py)});
      ask("localToGlobal " + std::string(x) + " " + point.str(), Call(scripts.at(x), "localToGlobal", {p}));
      ask("globalToLocal " + std::string(x) + " " + point.str(), Call(scripts.at(x), "globalToLocal", {p}));
    }
    // Ten points are tested on leaf. With the 35, 4 and 4 queries above, a trial asks 53
    // questions, 5300 over all trials.
    for (int i = 0; i < 10; ++i) {
      const double px = uniform(-300, 300), py = uniform(-300, 300);
      std::ostringstream point;
      point.precision(17);
      point << px << " " << py;
      ask("hitTestPoint leaf " + point.str(), Call(scripts.at("leaf"), "hitTestPoint", {Value(px), Value(py)}));
    }
    // A script exception raised by any call fails the test at the trial that raised it.
    ASSERT_FALSE(vm_->IsExceptionPending());
  }

  // The oracle runs once over all trials and must print one line per query, in the same order.
  const std::vector<std::string> expected = RunOracle(input.str());
  ASSERT_EQ(expected.size(), queries.size()) << "the oracle failed (is python3-numpy installed?)";
  int failures = 0;
  // Reporting stops after 10 mismatches.
  for (size_t i = 0; i < queries.size() && failures < 10; ++i) {
    const Value answer = queries[i].run();
    const std::string& want = expected[i];
    const std::string& text = queries[i].text;
    bool same = true;
    std::string got;
    if (text.rfind("hitTest", 0) == 0) {
      got = answer.AsBool() ? "true" : "false";
      // An oracle answer of "either" accepts both results.
      same = want == "either" || want == got;
    } else {
      std::vector<double> values;
      // Rectangles compare as x, y, width and height, and points as x and y. Any other answer
      // gives no numbers and fails unless the oracle line has none either.
      if (RectangleInstance* r = AsRectangle(answer)) values = {r->x, r->y, r->width, r->height};
      if (PointInstance* p = AsPoint(answer)) values = {p->x, p->y};
      const std::vector<double> numbers = Numbers(want);
      // Bounds within 1e-3 px; conversions to the movie layer's whole twips.
      const double tolerance = text.rfind("getBounds", 0) == 0 ? 1e-3 : 0.05;
      // A count mismatch fails before any number is compared.
      same = values.size() == numbers.size();
      for (size_t k = 0; same && k < values.size(); ++k) same = std::fabs(values[k] - numbers[k]) <= tolerance;
      for (double v : values) got += std::to_string(v) + " ";
    }
    if (!same) {
      ++failures;
      ADD_FAILURE() << text << "\n  kit:   " << got << "\n  numpy: " << want;
    }
  }
}

}  // namespace
}  // namespace Calyxa::Orl::AS3::Testing
