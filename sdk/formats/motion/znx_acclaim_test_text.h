#pragma once
// Acclaim skeleton (ASF) and motion (AMC) texts of the tests, written from the public format
// description.

#include <string>

namespace AcclaimTestText {

// A skeleton of three bones: upper (axis 0 0 90, rx ry rz) with lower (rz) under it, and a
// DOF-less hand under lower holding a finger (rx). Lengths are in inches (the unit 2.54 keeps
// centimetres as written).
inline std::string Skeleton(const std::string& units = "  mass 1.0\n  length 2.54\n  angle deg\n",
                            const std::string& name = "arm") {
  return ":version 1.10\n:name " + name + "\n:units\n" + units +
         ":documentation\n  a test skeleton\n  with two lines\n"
         ":root\n  order TX TY TZ RX RY RZ\n  axis XYZ\n  position 0 0 0\n  orientation 0 0 0\n"
         ":bonedata\n"
         "  begin\n    id 1\n    name upper\n    direction 1 0 0\n    length 10\n    axis 0 0 90 XYZ\n"
         "    dof rx ry rz\n    limits (-160.0 20.0)\n           (-inf 30)\n           (-60 inf)\n  end\n"
         "  begin\n    id 2\n    name lower\n    direction 0 2 0\n    length 5\n    axis 0 0 0 XYZ\n"
         "    dof rz\n    limits (0 150)\n  end\n"
         "  begin\n    id 3\n    name hand\n    direction 0 1 0\n    length 2\n    axis 0 0 0 XYZ\n  end\n"
         "  begin\n    id 4\n    name finger\n    direction 0 1 0\n    length 1\n    axis 0 0 0 XYZ\n"
         "    dof rx\n  end\n"
         ":hierarchy\n  begin\n    root upper\n    upper lower\n    lower hand\n    hand finger\n  end\n";
}

// Frames of the skeleton above, each line a frame's "root", "upper", "lower" and "finger".
inline std::string Motion(const std::string& header, const std::string& frames) {
  return header + frames;
}

}  // namespace AcclaimTestText
