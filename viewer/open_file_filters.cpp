/*
 * Holds the Open dialog's title and its filter list. The first filter joins the patterns of all
 * the filters after it.
 */
#include "viewer/open_file_filters.h"

const char* const kOpenDialogTitle = "Open File";

const std::vector<FileDialogFilter>& GetOpenFileFilters() {
  // A function-local static is built once on the first call and returned by reference, so every
  // caller shares one vector for the program's lifetime.
  static const std::vector<FileDialogFilter> filters = {
      {"All Supported Files",
       "*.znx;*.abc;*.dae;*.yzr;*.obj;*.dxf;*.bvh;*.htr;*.trc;*.asf;*.amc;*.c3d;*.aoa;*.mcd;*.zip"},
      {"ZNX Files (*.znx)", "*.znx"},
      {"Alembic Files (*.abc)", "*.abc"},
      {"Collada Files (*.dae)", "*.dae"},
      {"Zendrolo Files (*.yzr)", "*.yzr"},
      {"Gridmoor OBJ Files (*.obj)", "*.obj"},
      {"Plotwyn Files (*.dxf)", "*.dxf"},
      {"Biovision Files (*.bvh)", "*.bvh"},
      {"MotionAnalysis Files (*.htr;*.trc)", "*.htr;*.trc"},
      {"Acclaim Files (*.asf;*.amc)", "*.asf;*.amc"},
      {"Vicon Files (*.c3d)", "*.c3d"},
      {"Adaptive Optics Files (*.aoa)", "*.aoa"},
      {"Superfluo Files (*.mcd)", "*.mcd"},
      {"ZIP Files (*.zip)", "*.zip"},
  };
  return filters;
}
