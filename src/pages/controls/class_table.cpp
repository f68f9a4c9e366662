// The control class table: the slots of every class number the pages may
// name, searched front to back; a null slot does nothing for its class.
#include "pages/controls/control_classes.h"

namespace {

const ControlClass kControlClassTable[] = {
    // 1: static text
    {1, nullptr, nullptr, CtlStaticShow, nullptr, nullptr, CtlWndProc},
    // 2: picture control, a click cycles the value
    {2, CtlCycleValue, nullptr, CtlInvalidate, nullptr, nullptr, CtlWndProc},
    // 3: picture drawn directly, a click cycles the value
    {3, CtlCycleValue, nullptr, CtlPictureShow, nullptr, nullptr, CtlWndProc},
    // 4: group box
    {4, nullptr, nullptr, CtlStaticShow, nullptr, nullptr, CtlWndProc},
    // 5: static text
    {5, nullptr, nullptr, CtlStaticShow, nullptr, nullptr, CtlWndProc},
    // 6: static text
    {6, nullptr, nullptr, CtlStaticShow, nullptr, nullptr, CtlWndProc},
    // 21: owner-drawn push button
    {21, nullptr, CtlButtonInit, CtlStaticShow, CtlButtonNotify, CtlButtonDrawItem, CtlButtonWndProc},
    // 24: owner-drawn two-line push button
    {24, nullptr, CtlButtonInitPair, CtlStaticShow, CtlButtonNotify, CtlButtonDrawItem, CtlButtonWndProc},
    // 22: check box
    {22, CtlCheckActivate, nullptr, CtlCheckShow, CtlCheckNotify, nullptr, CtlWndProc},
    // 41: radio button
    {41, CtlRadioActivate, nullptr, CtlRadioShow, CtlRadioNotify, nullptr, CtlWndProc},
    // 42: list box
    {42, nullptr, CtlListFill, CtlListShowValue, CtlListNotify, nullptr, CtlWndProc},
    // 43: combo box
    {43, nullptr, CtlComboFill, CtlComboShowValue, CtlComboNotify, nullptr, CtlWndProc},
    // 44: static text
    {44, nullptr, nullptr, CtlStaticShow, nullptr, nullptr, CtlWndProc},
    // 45: static text
    {45, nullptr, nullptr, CtlStaticShow, nullptr, nullptr, CtlWndProc},
    // 46: static text
    {46, nullptr, nullptr, CtlStaticShow, nullptr, nullptr, CtlWndProc},
    // 47: owner-drawn list
    {47, nullptr, CtlDrawnListFill, nullptr, CtlListNotify, CtlDrawnListDrawItem, CtlWndProc},
    // 48: owner-drawn combo box
    {48, nullptr, CtlComboFill, CtlComboShowChanged, CtlComboNotify, CtlComboDrawItem, CtlWndProc},
    // 49: check list
    {49, nullptr, CtlDrawnListFill, nullptr, CtlListNotify, CtlCheckListMessage, CtlWndProc},
    // 50: preset list
    {50, nullptr, CtlPresetListFill, nullptr, CtlPresetListNotify, CtlPresetListDrawItem, CtlWndProc},
    // 61: text edit
    {61, nullptr, CtlEditInit, CtlEditShow, CtlEditNotify, nullptr, CtlWndProc},
    // 62: text edit without typing filters
    {62, nullptr, CtlEditInit, CtlEditShow, CtlEditNotify, nullptr, CtlWndProc},
    // 63: numeric edit
    {63, nullptr, CtlNumInit, CtlNumShow, CtlNumNotify, CtlNumMessage, CtlWndProc},
    // 23: vertical spin scroll bar
    {23, nullptr, CtlSpinInit, CtlSpinShow, nullptr, CtlSpinMessage, CtlWndProc},
    // 64: static text
    {64, nullptr, nullptr, CtlStaticShow, nullptr, nullptr, CtlWndProc},
    // 65: static text
    {65, nullptr, nullptr, CtlStaticShow, nullptr, nullptr, CtlWndProc},
    // 81: vertical spin scroll bar
    {81, nullptr, CtlSpinInit, CtlSpinShow, nullptr, CtlSpinMessage, CtlWndProc},
    // 82: horizontal scroll bar
    {82, nullptr, CtlScrollInit, CtlScrollShow, nullptr, CtlScrollMessage, CtlWndProc},
    // 83: static text
    {83, nullptr, nullptr, CtlStaticShow, nullptr, nullptr, CtlWndProc},
    // 84: horizontal scroll bar drawn by the driver
    {84, nullptr, CtlScrollInit, CtlScrollShowDrawn, nullptr, CtlScrollMessage, CtlWndProc},
    // 85: trackbar
    {85, nullptr, CtlTrackInit, CtlTrackShow, nullptr, CtlTrackMessage, CtlWndProc},
    // 101: static text
    {101, nullptr, nullptr, CtlStaticShow, nullptr, nullptr, CtlWndProc},
    // 102: static text
    {102, nullptr, nullptr, CtlStaticShow, nullptr, nullptr, CtlWndProc},
    // 104: tab control
    {104, nullptr, CtlTabFill, nullptr, nullptr, CtlTabNotify, CtlWndProc},
    // 105: tree view
    {105, nullptr, CtlTreeFill, nullptr, nullptr, CtlNoMessage, CtlWndProc},
};
static_assert(sizeof(kControlClassTable) / sizeof(kControlClassTable[0]) == 34, "34 control classes");

}  // namespace

const ControlClass* CtlFindClass(WORD classId) {
  for (const ControlClass& c : kControlClassTable) {
    if ((c.classId & 0xFFFF) == classId) return &c;
  }
  return nullptr;
}
