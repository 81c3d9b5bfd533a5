#pragma once
// A haxe-compiled movie played to its first frame through the kit's test player, whose named
// class's static methods the benchmarks call with int arguments.

#include "uikit/orl/as3/conformance/test_movie_player.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/as3/vm/value.h"
#include "uikit/orl/as3/vm/vm.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace bench_support {

class CompiledMovie {
 public:
  CompiledMovie(const char* path, const char* className) : className_(className) {
    player_.emplace();
    failure = player_->Open(path);
  }
  ~CompiledMovie() { player_.reset(); }

  // A static method of the class with int arguments; NaN when the call fails.
  double Call(const char* method, std::initializer_list<int32_t> args) {
    using namespace Calyxa::Orl::AS3;
    VM* vm = player_->GetMovie()->GetScriptRoot()->GetVM();
    Class* owner = vm ? vm->GetClassTraits(vm->MakeString(className_), nullptr) : nullptr;
    if (!owner) return std::nan("");
    const Value self(static_cast<Object*>(owner));
    Value function;
    if (!owner->GetProperty(Multiname(vm->GetPublicNamespace(), Value(vm->MakeString(method))), function)) return std::nan("");
    std::vector<Value> values;
    for (int32_t a : args) values.emplace_back(a);
    Value result;
    if (!vm->ExecuteValue(function, self, result, unsigned(values.size()), values.data()) || vm->IsExceptionPending()) {
      vm->OutputAndIgnoreException();
      return std::nan("");
    }
    double number = std::nan("");
    result.ToNumber(number);
    return number;
  }

  std::string failure;

 private:
  const char* className_;
  std::optional<Calyxa::Testing::TestMoviePlayer> player_;
};

}  // namespace bench_support
