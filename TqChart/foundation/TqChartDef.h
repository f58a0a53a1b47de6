// CTqChartDef: the enumerations shared by the chart classes.
//
// The numbers cross the exported interfaces (the managed wrapper mirrors them)
// and point and y-axis types are stored in parameter files, so they are fixed.
// Each has the underlying type int, so a value read unchecked from a file is
// still a value of the enumeration.
#pragma once

class CTqChartDef {
 public:
  enum EPointType : int {
    E_CROSS = 1,
    E_PLUS = 2,
    E_SQUARE = 3,
    E_VERT_RECTANGLE = 4,
    E_HORIZ_RECTANGLE = 5,
    E_DIAMOND = 6,
    E_CIRCLE = 7,
    E_UP_TRIANGLE = 8,
    E_DOWN_TRIANGLE = 9,
    E_DOT = 10,
    E_TRAPEZOID = 11
  };

  // Side of the chart on which an attached band lies.
  enum ERectanglePosition : int {
    E_RECT_LEFT_OF = 0,
    E_RECT_RIGHT_OF = 1,
    E_RECT_ABOVE = 2,
    E_RECT_BELOW = 3
  };

  enum EAxisLocation : int { E_AXIS_LOCATION_STANDARD = 0, E_AXIS_LOCATION_NOSTANDARD = 1 };

  // One bit each, so a set of axis types is tested with one mask.
  enum EAxisType : int {
    E_AXIS_TIME_AXIS = 1,
    E_AXIS_VALUE_AXIS_X = 2,
    E_AXIS_VALUE_AXIS_Y = 4,
    E_AXIS_VALUE_AXIS_Y_SEC = 8,
    E_AXIS_VALUE_AXIS_LOGX = 16,
    E_AXIS_VALUE_AXIS_LOGY = 32,
    E_AXIS_VALUE_AXIS_CUSTOMX = 64,
    E_AXIS_VALUE_AXIS_CUSTOMY = 128,
    E_AXIS_VALUE_AXIS_MANUAL_X = 256,
    E_AXIS_VALUE_AXIS_MANUAL_Y = 512
  };

  enum ETimeAxisType : int {
    E_NORMAL_TIME_AXIS = 1,
    E_MONTH_AXIS = 2,
    E_YEAR_AXIS = 3,
    E_DECADE_AXIS = 4,
    E_CENTURY_AXIS = 5
  };

  // The vertical members of EAxisType, with the same numbers.
  enum EYAxisType : int {
    E_YAXIS_VALUE_AXIS_Y = E_AXIS_VALUE_AXIS_Y,
    E_YAXIS_VALUE_AXIS_LOGY = E_AXIS_VALUE_AXIS_LOGY,
    E_YAXIS_VALUE_AXIS_CUSTOMY = E_AXIS_VALUE_AXIS_CUSTOMY,
    E_YAXIS_VALUE_AXIS_MANUAL_Y = E_AXIS_VALUE_AXIS_MANUAL_Y
  };
};
