// The layout of a track database: the base tables, the two tables made per
// particle class, the statements that fill and read them and their indexes.
//
// Files written here and files written by the system elsewhere must read
// alike, so every text below is exact (including the column ClassDesciption).
// Per-class table names are built from integers only, so that nothing from
// outside can change what a statement does.
#pragma once

#include <cstddef>
#include <string>

namespace TrackDB {

// Base tables, created in this order: TRACK, VARIABLES, CLASSES, TIMESTEPS.
extern const char kCreateTrack[];
extern const char kCreateVariables[];
extern const char kCreateClasses[];
extern const char kCreateTimesteps[];

// Row statements on the base tables; parameters bind by position, 1 first.
extern const char kInsertTrack[];
extern const char kSelectTrack[];
// Rewrites the figures of a TRACK row: length, count, start, end, row id.
extern const char kUpdateTrack[];
// Restates a whole TRACK row: the insert's parameters, then the row id.
extern const char kRestateTrack[];
extern const char kDeleteTrack[];  // followed by the track number in decimal
extern const char kInsertClass[];
extern const char kUpdateClassTexts[];
extern const char kSelectClass[];
extern const char kCountClasses[];
extern const char kInsertVariable[];
extern const char kUpdateVariableStatistics[];
// The same by the row's _VarID, where the writer knows it: the table has no
// index on _ClassID, and a search per variable costs a pass over it.
extern const char kUpdateVariableStatisticsOfRow[];
extern const char kUpdateVariableTexts[];
extern const char kSelectVariables[];
extern const char kInsertTimestep[];
extern const char kUpdateTimestep[];
extern const char kSelectTimesteps[];
extern const char kTimestepFilter[];  // appended to a data-table select

// Index that marks a file whose read indexes were made.
extern const char kTimestepIndexName[];

// "_T" t "_C" c
std::string TableSuffix(int track, std::size_t position);
// PARTICLES_T<t>_C<c>
std::string ParticleTableName(int track, std::size_t position);
// PARTICLE_TIMESTEP_DATA_T<t>_C<c>
std::string DataTableName(int track, std::size_t position);
// PARTICLE_TIMESTEP_ROWS_T<t>_C<c>: beside a data table its writer made, the
// stretches of row ids it wrote each timestep's rows in, a row a write
// (_TimestepID, FirstRow, LastRow), so that a reader without the read indexes
// finds a timestep's rows without a pass over the data table. Readers that
// know it not pass it by.
std::string RowStretchTableName(int track, std::size_t position);
std::string CreateRowStretchTable(int track, std::size_t position);

// The three statement texts of one per-class table.
struct STableTexts {
  std::string create;
  std::string insert;
  std::string select;
};

STableTexts ParticleTableTexts(int track, std::size_t position);
// variables: the class's number of stored variables. The timestep foreign key
// is declared only where the track's timestep positions equal its TIMESTEPS
// row ids; elsewhere it would tie the rows to another track's timesteps.
STableTexts DataTableTexts(int track, std::size_t position, std::size_t variables, bool timestepForeignKey);
// An insert of rows data rows at once into the same table, binding alike:
// parameter 1 the timestep id of every row, then per row its particle id and
// the values of its variables.
std::string DataTableRowsInsert(int track, std::size_t position, std::size_t variables, std::size_t rows);

// The read indexes of one class: drop statements, then create statements.
std::string DropClassIndex(const std::string& name);
std::string ClassIndexName(const char* prefix, int track, std::size_t position);
extern const char kParticleIdIndexPrefix[];  // on the data table's _ParticleID
extern const char kTimestepIdIndexPrefix[];  // on the data table's _TimestepID
extern const char kParticleTableIndexPrefix[];
// The writer's index on a data table's (_TimestepID, _ParticleID), made once
// merges bring rows to timesteps the table holds: the rows they replace are
// found, and a timestep is read, through it (a reader takes any index that
// leads with the timestep).
extern const char kRewriteIndexPrefix[];
// The file's mark, made once ("IF NOT EXISTS").
std::string CreateTimestepIndex();
// ifMissing: "CREATE INDEX IF NOT EXISTS", which keeps an index of the name.
std::string CreateIndex(const std::string& name, const std::string& table, const char* columns,
                        bool ifMissing = false);

}  // namespace TrackDB
