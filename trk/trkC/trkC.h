// The C interface of the particle-track library.
//
// Handles are the objects themselves passed as void*: a file is a driver, a
// track a TRK::CTrack, a class a TRK::CParticleClass and a variable the address
// of a TRK::CClassVariable inside its class. Every function returns a status
// code (trkOK on success) and records it as the process-wide last error with
// the place it was set; no exception leaves a function.
#pragma once

#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

// The copying helpers answer trkBUFFER_TOO_SMALL without writing to the buffer. trkUNDEFINED also
// answers refused input: a variable code that cannot name an XML element gets 100 in layout 0, and
// so does a merge that would bring one in.
enum trkStatus {
  trkNOT_INITIALISED = -1,
  trkOK = 0,
  trkBUFFER_TOO_SMALL = 1,
  trkTRACK_COUNT_EXCEEDED = 2,
  trkINVALID_TRACK = 3,
  trkNOT_AVAILABLE = 4,
  trkFILE_IN_USE = 5,
  trkNO_TRACK_DATA = 6,
  trkUNKNOWN_FORMAT = 7,
  trkINVALID_DRIVER = 8,
  trkNOT_SUPPORTED = 9,
  trkINVALID_CLASS = 10,
  trkINVALID_VARIABLE = 11,
  trkINVALID_DRIVER_OPTION = 12,
  trkUNDEFINED = 100
};

typedef void (*trkProgressCallback)(int permille, bool* cancel, bool* pause);

// Errors and version.
int trkGetLastError(void);
// Each call that records a status replaces the one before, successes included, so read code and
// location before making another call.
int trkGetLastErrorLocation(void);
int trkGetErrorMessage(int code, int size, char** text);
int trkGetDetailDescription(int id, int size, char** text);
double trkVersion(void);

// Library.
void trkInit(void);
void trkFinalise(void);
int trkLibraryLoadFormat(int length, const char* path, int replace);
int trkLibraryGetDetail(int id, int length, void** value);
int trkLibraryGetFormatID(int position, int* id);
int trkLibraryGetDriver(int formatId, void** driver);
int trkLibraryGetFormatDetail(int formatId, int id, int length, void** value);
int trkLibraryIsValidFormatID(int formatId, int* valid);

// Files.
int trkCreateFile(const char* name, int length, int formatId, int reserved, void** driver);
int trkOpenFile(const char* name, int length, int formatId, int mode, int reserved, void** driver);
int trkFlushFile(void* driver);
int trkCloseFile(void* driver);
// Release the track before its file, as the tests do. They also set both handles to null
// themselves before using the variables for another file.
int trkReleaseFile(void** driver);
int trkGetFileOptionType(void* driver, int option, int* type);
int trkGetFileOption(void* driver, int option, int length, void** value);
int trkGetFileOptionDescription(void* driver, int option, int size, char** text);
// An integer option is passed as the address of an int with length 0. The tests set option 2, the
// write mode, straight after creating the file and before adding a track.
int trkSetFileOption(void* driver, int option, int length, void* value);
// Length comes before id here, while the track, class and variable detail calls take id first.
// Both are ints, so the compiler accepts them swapped.
int trkSetFileDetail(void* driver, int length, int id, void* value);
int trkGetFileDetail(void* driver, int length, int id, void** value);

// Merging.
int trkMergeTracks(void** target, void** source, trkProgressCallback callback);
int trkMergeFiles(const char* target, int reserved1, const char* source, int reserved2, int formatId,
                  int kind);
int trkInitMergeFiles(const char* target, int reserved, int formatId, int flag);
int trkFinaliseMergeFiles(const char* target, int reserved, int formatId, int flag, int more);

// Tracks.
int trkAddTrack(void* driver, void** track, int* trackNo);
int trkDeleteTrack(void* driver, int trackNo);
int trkOpenTrack(void* driver, int trackNo, void** track);
// Call this once the classes, their variables and the expected number of steps are set, and before
// the first step is added.
int trkPrepareDataAccess(void* track);
// In write mode 0 this call writes the steps to the database. Call it again after a merge or a
// changed value, or the file keeps the earlier rows.
int trkSaveTrack(void* track);
int trkLoadTrack(void* track);
int trkCloseTrack(void* track);
int trkRelaseTrack(void** track);
// An int detail goes in by address with length 0, as the tests do for the step count under id
// 0x10200007.
int trkSetTrackDetail(void* track, int id, int length, void* value);
int trkGetTrackDetail(void* track, int id, int length, void** value);
int trkCountParticleClass(void* track, int* count);
int trkAllClassesHaveXYCoord(void* track, int* result);
int trkAllClassesHaveXYZCoord(void* track, int* result);

// Particle classes.
int trkAddParticleClass(void* track, void** cls, int* number);
int trkRemoveParticleClass(void* track, int number);
int trkGetParticleClassFromID(void* track, int number, void** cls);
int trkGetParticleClassFromName(void* track, const char* name, int length, void** cls);
int trkGetnthParticleClass(void* track, int position, int* number, void** cls);
int trkReleaseParticleClass(void** cls);
int trkSetParticleClassDetail(void* cls, int id, int length, const char* value);
int trkGetParticleClassDetail(void* cls, int id, int length, void** value);
int trkGetParticelClassMinMaxParticleNumber(void* cls, int* smallest, int* largest);
int trkCountClassVariables(void* cls, int* count);

// Variables.
int trkAddClassVariable(void* cls, void** variable, int* index);
int trkRemoveClassVariable(void* cls, int index);
// Indices count from 0, so index 2 is the third variable, whereas the tests' first class has
// number 1. The same index gives a value's place in the arrays of the particle calls.
int trkGetClassVariableFromID(void* cls, int index, void** variable);
int trkGetClassVariableFromName(void* cls, int length, const char* code, void** variable);
int trkReleaseClassVariable(void** variable);
// A refused code leaves the earlier one in place: after "depth m" is refused in layout 0, a
// variable coded "v" still reads back "v" and its track can still be written.
int trkSetClassVariableDetail(void* variable, int id, int length, void* value);
// The value argument is the address of a pointer to the caller's own buffer, not a place to
// receive a library pointer.
int trkGetClassVariableDetail(void* variable, int id, int length, void** value);

// Timesteps ("YYYY-MM-DD HH:MM:SS").
int trkCountTimesteps(void* track, int* count);
int trkAddTimestep(void* track, const char* dateTime, int value, int* index);
int trkAddNextTimestep(void* track, int* index);
int trkFindTimestep(void* track, const char* dateTime, int mode, int* index);
// Call this after the values of the step are set, and before adding the next step.
int trkFinaliseTimestep(void* track);

// Particles.
int trkAddParticle(void* track, int classNumber, unsigned number, int source, int* pid);
// The calls that set, read or modify values take this pid, not the caller's particle number.
// Adding the same number again in a later step is accepted and gives the pid to use there.
int trkGetPIDFromNumber(void* track, int classNumber, int number, int reserved, int* pid);
// The step comes before the class here, the reverse of the value calls. Step 0 of class 1 is
// passed as 0, 1.
int trkCountParticles(void* track, int timestep, int classNumber, int* count);
int trkGetnthParticleInTimestep(void* track, int classNumber, int timestep, int n, int* number, int* source);
int trkPrepareParticles(void);
// The array needs one double per class variable, in index order. No length is passed, so its size
// must match the class: with x and y, {1.5, 0.0} sets x to 1.5 and y to 0.
int trkSetParticleTimestepValues(void* track, int classNumber, int pid, int timestep, int reserved,
                                 const double* values);
// The caller provides the array and passes the address of a pointer to it, with room for one
// double per variable.
int trkGetParticleTimestepValues(void* track, int classNumber, int pid, int timestep, int reserved,
                                 double** values);
// Only the value at variableIndex changes: index 1 in a class of x and y changes y. In write mode
// 0 the file takes the change at the next trkSaveTrack.
int trkModifyParticleTimestepValue(void* track, int classNumber, int pid, int timestep, int variableIndex,
                                   double value);

#ifdef __cplusplus
}
#endif
