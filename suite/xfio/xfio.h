// xfio: the suite's data files (grids, meshes, time series, line series).
//
// A data file has a header (title, file type, delete values, geographic information, custom blocks
// of 32-bit integers, a time axis), dynamic items that hold one data block per time step, and static
// items that hold one data block each. The binary layout is in FORMAT.md.
//
// Handles: a GrdHeader describes a file; an xfioFile is an open file with a read/write position.
// Item handles (GrdItem) and custom-block handles belong to their header and stay valid until
// grdHeaderDestroy. Texts returned as const char* belong to the handle they came from.
//
// Numbering: dynamic and static items count from 1, time steps from 0. Every call that returns int
// without saying otherwise returns 0 on success and a non-zero XFIO_ERR_* code on failure; the
// message of the last failure on this thread is grdGetLastErrorText. No call throws.
//
// Reading a time step: grdFindTimeStep (or grdFindItemDynamic) sets the position, then each
// grdReadItemTimeStep / grdSkipItem / grdWriteItemTimeStep handles the item at the position and
// moves on to the next item, and after the last item to the first item of the next time step.
//
// Unit conversion: after grdSetItemUnitConversion the values read from an item, its global
// statistics and the unit that grdGetItemInfo reports are those of the target unit.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct GrdHeader GrdHeader;
typedef struct xfioFile xfioFile;
typedef struct GrdItem GrdItem;
typedef struct GrdStatic GrdStatic;
typedef struct GrdCustomBlock GrdCustomBlock;

// Value type of an item's data.
typedef enum xfioSimpleType { XFIO_FLOAT = 1, XFIO_DOUBLE = 2, XFIO_INT32 = 4 } xfioSimpleType;

// How an item's values relate to its time steps: 0 instantaneous, 1 instantaneous with gaps
// bridged, 2 accumulated within each step, 3 value over the step ending at the time, 4 value over
// the step starting at the time.
typedef int DataValueType;

// Status codes.
enum {
  XFIO_OK = 0,
  XFIO_ERR_ARGUMENT = 1,  // a null or foreign handle, a number out of range, a call out of order
  XFIO_ERR_OPEN = 2,      // the file cannot be opened, created, read or written
  XFIO_ERR_FORMAT = 3,    // not a data file, an unknown version, or a corrupt or truncated file
  XFIO_ERR_END = 4,       // no further time step or static item
  XFIO_ERR_MISMATCH = 5,  // the request does not fit the item (another axis, another time axis)
  XFIO_ERR_UNITS = 6,     // the requested unit conversion is not possible
  XFIO_ERR_MEMORY = 7     // not enough memory for what the file holds
};

// Time-axis types (grdGetTimeAxisType); 0 means the file has no time axis.
enum {
  XFIO_TIME_NONE = 0,
  XFIO_TIME_EQ = 1,
  XFIO_TIME_NEQ = 2,
  XFIO_TIME_EQ_CALENDAR = 3,
  XFIO_TIME_NEQ_CALENDAR = 4
};

// Spatial-axis types (grdGetItemAxisType). Type 6 is an axis given by coordinates in one
// dimension (x, y, z triples) or in two (x and y node coordinates).
enum {
  XFIO_AXIS_EQ_D0 = 1,
  XFIO_AXIS_EQ_D1 = 2,
  XFIO_AXIS_EQ_D2 = 5,
  XFIO_AXIS_NEQ = 6,
  XFIO_AXIS_CURVILINEAR_D2 = 12,
  XFIO_AXIS_MESH_D2 = 30,  // flexible mesh, 2-D: a count of values (per node, element or corner)
  XFIO_AXIS_MESH_D3 = 31   // layered flexible mesh, 3-D: likewise
};

// Unit conversion types (grdSetItemUnitConversion).
enum {
  XFIO_CONVERT_NONE = 0,
  XFIO_CONVERT_USER_UNIT = 1,  // to the user unit of the item's type
  XFIO_CONVERT_TO_UNIT = 2     // to the unit given with the call
};

// Message of the last failure on the calling thread ("" before the first failure).
const char* grdGetLastErrorText(void);

// ---- Library ----

// Prepares the library; callers make it once before the first header. Always 0.
int grdInitSystem(void);

// ---- Opening and closing ----

// Opens a data file for reading: a new header and file handle. On failure both stay null.
int grdFileRead(const char* path, GrdHeader** header, xfioFile** file);
// Opens a data file for reading and writing: time steps may be read, rewritten and appended. The
// position is the first item of time step 0.
int grdFileEdit(const char* path, GrdHeader** header, xfioFile** file);
// Plug-ins are not supported; kept for callers that enable them after opening. Always 0 for
// valid handles.
int grdEnablePlugin(GrdHeader* header, xfioFile* file);
// Writes what is pending (time-step count, statistics), closes the file and sets *file to null.
int grdFileClose(GrdHeader* header, xfioFile** file);
// Releases a header with its items and custom blocks and sets *header to null.
int grdHeaderDestroy(GrdHeader** header);

// ---- Header ----

int grdGetFileType(const GrdHeader* header);
int grdGetAppVersionNo(const GrdHeader* header);
const char* grdGetFileTitle(const GrdHeader* header);
const char* grdGetAppTitle(const GrdHeader* header);
int grdGetDataType(const GrdHeader* header);
int grdGetNoOfItems(const GrdHeader* header);
int grdGetNoOfStaticItems(const GrdHeader* header);
float grdGetDeleteValFloat(const GrdHeader* header);
double grdGetDeleteValDouble(const GrdHeader* header);

// 1 when the file carries a projection, else 0.
int grdGetGeoInfoType(const GrdHeader* header);
// Projection text, origin x (or longitude), origin y (or latitude) and orientation in degrees.
// Null outputs are skipped. Non-zero when the file has no geographic information.
int grdGetGeoInfoUTMProj(const GrdHeader* header, const char** projection, double* x, double* y,
                         double* orientation);

// The first custom block of the header; non-zero (and *block null) when there is none.
int grdGetCustomBlockRef(const GrdHeader* header, const GrdCustomBlock** block);
// A custom block's name, value type (always XFIO_INT32), value count, values and the next block
// (null after the last). Null outputs are skipped.
int grdGetCustomBlock(const GrdCustomBlock* block, const char** name, int* dataType, int* count,
                      const int32_t** values, const GrdCustomBlock** next);

// ---- Time axis ----

int grdGetTimeAxisType(const GrdHeader* header);
// Each fails with XFIO_ERR_MISMATCH when the file's axis is of another type. Outputs: the time
// unit (a qty unit) and its key text, the start (time of step 0 after the axis origin, in the time
// unit), the step (equidistant) or the span (non-equidistant: the time of the last step after the
// start), the number of time steps and the index of the first step. The calendar forms first
// give the date ("YYYY-MM-DD") and time ("hh:mm:ss") of the axis origin. Null outputs are skipped.
int grdGetEqTimeAxis(const GrdHeader* header, int32_t* unit, const char** unitText, double* start,
                     double* step, int* steps, int* firstIndex);
int grdGetNeqTimeAxis(const GrdHeader* header, int32_t* unit, const char** unitText, double* start,
                      double* span, int* steps, int* firstIndex);
int grdGetEqCalendarAxis(const GrdHeader* header, const char** date, const char** time, int32_t* unit,
                         const char** unitText, double* start, double* step, int* steps, int* firstIndex);
int grdGetNeqCalendarAxis(const GrdHeader* header, const char** date, const char** time, int32_t* unit,
                          const char** unitText, double* start, double* span, int* steps, int* firstIndex);

// ---- Items ----

// Dynamic item n (from 1); null when absent.
GrdItem* grdItemD(GrdHeader* header, int n);
// The item of a static item that grdStaticRead returned.
GrdItem* grdItemS(GrdStatic* staticItem);

// Item type and its key text, name, unit and its key text, value type (xfioSimpleType). Null
// outputs are skipped. The unit is the conversion target while a conversion is on.
int grdGetItemInfo(const GrdItem* item, int32_t* itemType, const char** itemTypeText, const char** name,
                   int32_t* unit, const char** unitText, int* dataType);
// Value type (DataValueType) of the item.
int grdGetItemValueType(const GrdItem* item);
// Number of values in one data block of the item (0 for a null item).
int grdGetItemElements(const GrdItem* item);
// Smallest and largest value and the number of values other than the delete value, over every
// block of the item. With no such value minimum and maximum are the delete value and count is 0.
int grdGetItemStatsGlobal(const GrdItem* item, double* minimum, double* maximum, int* count);
// The value type in which later reads of the item (grdReadItemTimeStep, grdStaticGetData) deliver
// its values: 0 (the default) for the stored type; a float item may be read as XFIO_DOUBLE and a
// double item as XFIO_FLOAT. In a float read the double delete value becomes the float delete value
// and a value beyond the float range an infinity of its sign. XFIO_ERR_MISMATCH (and no change) for
// other types; grdGetItemInfo still reports the stored type.
int grdSetItemReadType(GrdItem* item, int dataType);
// conversion: XFIO_CONVERT_*; unit: the target of XFIO_CONVERT_TO_UNIT. XFIO_ERR_UNITS (and no
// conversion) when the units are not equivalent.
int grdSetItemUnitConversion(GrdItem* item, int conversion, int32_t unit);

// Spatial axis of an item. The getters fail with XFIO_ERR_MISMATCH on another axis type; returned
// arrays belong to the item's header.
int grdGetItemAxisType(const GrdItem* item);
int grdGetItemAxisEqD0(const GrdItem* item, int32_t* unit, const char** unitText);
int grdGetItemAxisEqD1(const GrdItem* item, int32_t* unit, const char** unitText, int* n, float* x0,
                       float* dx);
// n points as (x, y, z) float triples.
int grdGetItemAxisNeqD1(const GrdItem* item, int32_t* unit, const char** unitText, int* n, const float** xyz);
// J x K cells; value (j, k) at k * J + j.
int grdGetItemAxisEqD2(const GrdItem* item, int32_t* unit, const char** unitText, int* J, int* K, float* x0,
                       float* y0, float* dx, float* dy);
// J x K cells bounded by J + 1 x and K + 1 y node coordinates.
int grdGetItemAxisNeqD2(const GrdItem* item, int32_t* unit, const char** unitText, int* J, int* K,
                        const double** x, const double** y);
// J x K cells; node (j, k) at X[k * (J + 1) + j], Y[k * (J + 1) + j].
int grdGetItemAxisCurveLinearD2(const GrdItem* item, int32_t* unit, const char** unitText, int* J, int* K,
                                const double** X, const double** Y);
// Flexible-mesh axis: dimension 2 or 3 and the value count.
int grdGetItemAxisMesh(const GrdItem* item, int32_t* unit, const char** unitText, int* dimension, int* n);

// ---- Static data ----

// Positions at the first static item; XFIO_ERR_END when the file has none.
int grdFindBlockStatic(GrdHeader* header, xfioFile* file);
// Positions at static item n (from 1).
int grdFindItemStatic(GrdHeader* header, xfioFile* file, int n);
// Reads the static item at the position and moves on; null with *error set at the end or on
// failure. Release the result with grdStaticDestroy, before the header is destroyed.
GrdStatic* grdStaticRead(xfioFile* file, int* error);
// Copies the values (converted when the item's conversion is on) into buffer, which holds
// grdGetItemElements values of the item's read type.
int grdStaticGetData(const GrdStatic* staticItem, void* buffer);
int grdStaticDestroy(GrdStatic** staticItem);

// ---- Dynamic data ----

// Positions at the first item of time step 0; XFIO_ERR_END when the file has no dynamic items.
int grdFindBlockDynamic(GrdHeader* header, xfioFile* file);
// Positions at the first item of time step step. A file open for writing may also be positioned
// at the step after the last, to append.
int grdFindTimeStep(GrdHeader* header, xfioFile* file, int step);
// Positions at item (from 1) of time step step.
int grdFindItemDynamic(GrdHeader* header, xfioFile* file, int step, int item);
// Reads the item at the position into values (grdGetItemElements values of its read type) and
// its time: for an equidistant axis step x step length, else the time written with the step,
// both after the axis start in the time unit.
int grdReadItemTimeStep(GrdHeader* header, xfioFile* file, double* time, void* values);
// Passes the item at the position.
int grdSkipItem(GrdHeader* header, xfioFile* file);
// Writes the item at the position. The time given with the first item of a step is the step's
// time on a non-equidistant axis; it is not used on an equidistant one.
int grdWriteItemTimeStep(GrdHeader* header, xfioFile* file, double time, const void* values);
// Stores the time-step count and the statistics so that the file reads complete up to here.
int grdFileFlushTimeStep(GrdHeader* header, xfioFile* file);

// ---- Writing ----

// A new header of a file to create: file type, title, application title and version, the number
// of dynamic items (their handles come from grdItemD) and a layout option that is stored as is
// (callers pass 1).
int grdHeaderCreate(int fileType, const char* title, const char* appTitle, int appVersionNo, int noOfItems,
                    int layout, GrdHeader** header);
int grdSetDeleteValFloat(GrdHeader* header, float value);
int grdSetDeleteValDouble(GrdHeader* header, double value);
int grdSetDataType(GrdHeader* header, int dataType);
int grdSetGeoInfoUTMProj(GrdHeader* header, const char* projection, double x, double y, double orientation);
// Appends a custom block of count 32-bit integers (copied).
int grdAddCustomBlock(GrdHeader* header, const char* name, int count, const int32_t* values);

// Time axes. Dates are "YYYY-MM-DD", times "hh:mm:ss". The span of a non-equidistant axis comes
// from the times written with the steps.
int grdSetEqTimeAxis(GrdHeader* header, int32_t unit, double start, double step, int firstIndex);
int grdSetNeqTimeAxis(GrdHeader* header, int32_t unit, double start, int firstIndex);
int grdSetEqCalendarAxis(GrdHeader* header, const char* date, const char* time, int32_t unit, double start,
                         double step, int firstIndex);
int grdSetNeqCalendarAxis(GrdHeader* header, const char* date, const char* time, int32_t unit, double start,
                          int firstIndex);

// Describes an item of header (dynamic or static): qty item type, name, qty unit and value type.
int grdSetItemInfo(GrdHeader* header, GrdItem* item, int32_t itemType, const char* name, int32_t unit,
                   int dataType);
int grdSetItemValueType(GrdItem* item, DataValueType valueType);
// Spatial axes; arrays are copied. unit is the qty unit of the coordinates.
int grdSetItemAxisEqD0(GrdItem* item, int32_t unit);
int grdSetItemAxisEqD1(GrdItem* item, int32_t unit, int n, float x0, float dx);
int grdSetItemAxisNeqD1(GrdItem* item, int32_t unit, int n, const float* xyz);
int grdSetItemAxisEqD2(GrdItem* item, int32_t unit, int J, int K, float x0, float y0, float dx, float dy);
int grdSetItemAxisNeqD2(GrdItem* item, int32_t unit, int J, int K, const double* x, const double* y);
int grdSetItemAxisCurveLinearD2(GrdItem* item, int32_t unit, int J, int K, const double* X, const double* Y);
int grdSetItemAxisMesh(GrdItem* item, int32_t unit, int dimension, int n);

// Appends a static item to header; describe it with grdSetItemInfo and an axis, then give its
// values (grdGetItemElements of its value type, copied) with grdSetStaticData.
int grdAddStaticItem(GrdHeader* header, GrdItem** item);
int grdSetStaticData(GrdHeader* header, GrdItem* item, const void* values);

// Creates the file of header (every item described, every static item with data) and opens it
// for writing at the first item of time step 0.
int grdFileCreate(const char* path, GrdHeader* header, xfioFile** file);

#ifdef __cplusplus
}
#endif
