/*
 * Supplies the SQLite texts and names of a track database: constants for the base tables, and
 * functions that assemble text for the tables and indexes made per track and class position.
 * Nothing is executed here; a caller prepares the text and binds the values. The inserts name no
 * columns and several selects use *, so the column order in each create text fixes both the
 * binding order and the result order, and has to change together with them. Per-class names all
 * pass through TableSuffix, which keeps the create, insert, select and index texts of one class on
 * the same table.
 */
#include "TrackDBSchema.h"

namespace TrackDB {

const char kCreateTrack[] =
    "CREATE TABLE IF NOT EXISTS TRACK(_TrackID INTEGER PRIMARY KEY,Dataformat INTEGER,EngineName "
    "TEXT,Projection "
    "TEXT,TimestepLen DOUBLE,Timesteps INTEGER,StartTime DATETIME,ExpectedEndTime DATETIME,Created DATETIME)";
// The foreign key names CLASSES, which may not exist yet: SQLite looks for the parent table when
// rows change, not when the child is created. The cascades act only on a connection with foreign
// key enforcement switched on.
const char kCreateVariables[] =
    "CREATE TABLE IF NOT EXISTS VARIABLES(_VarID INTEGER PRIMARY KEY,_ClassID INTEGER,VarNumber INTEGER,Code "
    "TEXT,Description TEXT,QTYItem INTEGER,QTYUnit INTEGER,Conversion INTEGER,MinValue DOUBLE,MaxValue "
    "DOUBLE,SumValue DOUBLE,NValues INTEGER,HasDeleteValue INTEGER,DeleteValue DOUBLE,MinInfo "
    "INTEGER,MaxInfo "
    "INTEGER,FOREIGN KEY(_ClassID) REFERENCES CLASSES(_ClassID) ON UPDATE CASCADE ON DELETE CASCADE)";
const char kCreateClasses[] =
    "CREATE TABLE IF NOT EXISTS CLASSES(_ClassID INTEGER PRIMARY KEY,_TrackID INTEGER,ClassNumber "
    "INTEGER,ClassName TEXT,ClassDesciption TEXT,FOREIGN KEY(_TrackID) REFERENCES TRACK(_TrackID) ON UPDATE "
    "CASCADE ON DELETE CASCADE)";
const char kCreateTimesteps[] =
    "CREATE TABLE IF NOT EXISTS TIMESTEPS(_TimestepID INTEGER PRIMARY KEY,_TrackID INTEGER,TimestepNumber "
    "INTEGER,TimestepValue DATETIME,FOREIGN KEY(_TrackID) REFERENCES TRACK(_TrackID) ON UPDATE CASCADE ON "
    "DELETE "
    "CASCADE)";

// The leading NULL makes SQLite assign _TrackID, as it is an INTEGER PRIMARY KEY. datetime()
// brings the bound times to one text form and yields NULL for text it can't parse; Created takes
// the current time in UTC.
const char kInsertTrack[] =
    "INSERT INTO TRACK VALUES "
    "(NULL,@Dataformat,@EngineName,@Projection,@TimeStepLen,@Timesteps,datetime(@StartTime),datetime(@"
    "ExpectedEndTime),datetime('now'))";
const char kSelectTrack[] = "SELECT * from TRACK WHERE _TrackID= ?";
const char kUpdateTrack[] =
    "UPDATE TRACK SET EngineName=?1,Projection=?2,TimestepLen=?3,Timesteps=?4,StartTime=datetime(?5),"
    "ExpectedEndTime=datetime(?6) WHERE _TrackID=?7";
const char kRestateTrack[] =
    "UPDATE TRACK SET Dataformat=?1,EngineName=?2,Projection=?3,TimestepLen=?4,Timesteps=?5,"
    "StartTime=datetime(?6),ExpectedEndTime=datetime(?7) WHERE _TrackID=?8";
const char kDeleteTrack[] = "DELETE FROM TRACK WHERE _TrackID=";
const char kInsertClass[] =
    "INSERT INTO CLASSES VALUES (NULL,@_TrackID,@ClassNumber,@ClassName,@ClassDesciption)";
const char kUpdateClassTexts[] = "UPDATE CLASSES SET ClassName=?1,ClassDesciption=?2 WHERE _ClassID=?3";
const char kSelectClass[] = "SELECT * FROM CLASSES WHERE _TrackID=?1 and ClassNumber=?2";
const char kCountClasses[] = "SELECT COUNT(*) FROM CLASSES WHERE _TrackID=?1";
const char kInsertVariable[] =
    "INSERT INTO VARIABLES VALUES "
    "(NULL,@_ClassID,@VarNumber,@Code,@Description,@QTYItem,@QTYUnit,@Conversion,@MinValue,@MaxValue,@"
    "SumValue,"
    "@NValues,@HasDeleteValue,@DeleteValue,@MinInfo,@MaxInfo)";
// Parameters 1 to 8 are the same as in the by-row statement below, so the two differ in binding
// only from 9 on.
const char kUpdateVariableStatistics[] =
    "UPDATE VARIABLES SET "
    "MinValue=?1,MaxValue=?2,SumValue=?3,NValues=?4,HasDeleteValue=?5,DeleteValue=?6,MinInfo=?7,MaxInfo=?8 "
    "WHERE (_ClassID = ?9 AND VarNumber = ?10)";
const char kUpdateVariableStatisticsOfRow[] =
    "UPDATE VARIABLES SET "
    "MinValue=?1,MaxValue=?2,SumValue=?3,NValues=?4,HasDeleteValue=?5,DeleteValue=?6,MinInfo=?7,MaxInfo=?8 "
    "WHERE _VarID = ?9";
const char kUpdateVariableTexts[] =
    "UPDATE VARIABLES SET Code=?1,Description=?2,QTYItem=?3,QTYUnit=?4,Conversion=?5 "
    "WHERE (_ClassID = ?6 AND VarNumber = ?7)";
const char kSelectVariables[] = "SELECT * FROM VARIABLES WHERE _ClassID=?1";
const char kInsertTimestep[] =
    "INSERT INTO TIMESTEPS VALUES (NULL, @TrackID, @TimestepNumber, datetime(@TimestepValue))";
const char kUpdateTimestep[] =
    "UPDATE TIMESTEPS SET TimestepValue=?3 WHERE (_TrackID=?1 AND TimestepNumber=?2)";
const char kSelectTimesteps[] = "SELECT * FROM TIMESTEPS WHERE _TrackID=?1";
// Begins with a space because it is added straight after the USING clause. _TimestepID needs no
// table prefix there, since the joined particle table has no such column.
const char kTimestepFilter[] = " WHERE _TimestepID=?1";

const char kTimestepIndexName[] = "I_T_TID";
const char kParticleIdIndexPrefix[] = "I_PTSD_PID";
const char kTimestepIdIndexPrefix[] = "I_PTSD_TID";
const char kParticleTableIndexPrefix[] = "I_P_PID";
const char kRewriteIndexPrefix[] = "I_PTSD_TPID";

// The "_C" between the numbers keeps names apart: track 1, position 12 gives "_T1_C12", and track
// 11, position 2 gives "_T11_C2".
std::string TableSuffix(int track, std::size_t position) {
  return "_T" + std::to_string(track) + "_C" + std::to_string(position);
}

std::string ParticleTableName(int track, std::size_t position) {
  return "PARTICLES" + TableSuffix(track, position);
}

std::string DataTableName(int track, std::size_t position) {
  return "PARTICLE_TIMESTEP_DATA" + TableSuffix(track, position);
}

std::string RowStretchTableName(int track, std::size_t position) {
  return "PARTICLE_TIMESTEP_ROWS" + TableSuffix(track, position);
}

std::string CreateRowStretchTable(int track, std::size_t position) {
  return "CREATE TABLE IF NOT EXISTS " + RowStretchTableName(track, position) +
         "(_TimestepID INTEGER,FirstRow INTEGER,LastRow INTEGER)";
}

// _ParticleID is a plain column without a key, so the table accepts the same id twice, and the
// join in the data table's select would then return each of that particle's rows twice.
STableTexts ParticleTableTexts(int track, std::size_t position) {
  const std::string p = ParticleTableName(track, position);
  return {
      "CREATE TABLE IF NOT EXISTS " + p + "(_ParticleID INTEGER,ParticleNumber INTEGER,SourceNumber INTEGER)",
      "INSERT INTO " + p + " VALUES (@_ParticleID,@ParticleNumber,@SourceNumber)", "SELECT * FROM " + p};
}

// With 2 variables the insert binds timestep id, particle id, V0 and V1 as parameters 1 to 4, and
// the select returns V0, V1, ParticleNumber, SourceNumber as columns 0 to 3. The join is an inner
// one, so a data row whose particle is absent from the particle table is not returned.
STableTexts DataTableTexts(int track, std::size_t position, std::size_t variables, bool timestepForeignKey) {
  const std::string d = DataTableName(track, position);
  const std::string p = ParticleTableName(track, position);
  STableTexts texts;
  texts.create = "CREATE TABLE IF NOT EXISTS " + d +
                 "(_PTSD_ID INTEGER PRIMARY KEY,_TimestepID INTEGER,_ParticleID INTEGER";
  texts.insert = "INSERT INTO " + d + " VALUES (NULL, @_TimestepID, @_ParticleID ";
  texts.select = "SELECT ";
  // In the select the comma follows each name, because ParticleNumber comes after the last one;
  // with no variables the three texts are still well formed.
  for (std::size_t k = 0; k < variables; ++k) {
    const std::string v = std::to_string(k);
    texts.create += ",V" + v;
    texts.insert += ",@V" + v;
    texts.select += "V" + v + ", ";
  }
  // SQLite takes table constraints only after the last column, so this has to follow the loop.
  if (timestepForeignKey)
    texts.create +=
        ",FOREIGN KEY(_TimestepID) REFERENCES TIMESTEPS(_TimestepID) ON UPDATE CASCADE ON DELETE CASCADE";
  texts.create += ")";
  texts.insert += ")";
  texts.select += "ParticleNumber, SourceNumber FROM " + d + " JOIN " + p + " USING (_ParticleID)";
  return texts;
}

// A bare ? takes the number after the highest one used so far, while ?1 is shared by every row.
// With 2 variables and 2 rows, the first row binds 2 to 4 and the second 5 to 7, so 1 + rows *
// (variables + 1) parameters in all, which must stay within SQLite's limit. rows must be at least
// 1, or the text ends at VALUES.
std::string DataTableRowsInsert(int track, std::size_t position, std::size_t variables, std::size_t rows) {
  std::string row = "(NULL,?1,?";
  for (std::size_t k = 0; k < variables; ++k) row += ",?";
  row += ")";
  std::string text = "INSERT INTO " + DataTableName(track, position) + " VALUES ";
  text.reserve(text.size() + rows * (row.size() + 1));
  for (std::size_t r = 0; r < rows; ++r) {
    if (r) text += ',';
    text += row;
  }
  return text;
}

std::string DropClassIndex(const std::string& name) { return "DROP INDEX IF EXISTS " + name; }

// Index names are shared by a whole SQLite database, not kept per table, hence the track and
// position in each.
std::string ClassIndexName(const char* prefix, int track, std::size_t position) {
  return prefix + TableSuffix(track, position);
}

std::string CreateTimestepIndex() {
  return std::string("CREATE INDEX IF NOT EXISTS ") + kTimestepIndexName +
         " ON TIMESTEPS(_TimestepID, TimestepValue);";
}

// columns follows the table name directly and so brings its own parentheses, as in "(_TimestepID,
// _ParticleID)". Without ifMissing the statement fails if the name is taken; with it, an index of
// that name stays even if it covers other columns.
std::string CreateIndex(const std::string& name, const std::string& table, const char* columns,
                        bool ifMissing) {
  return (ifMissing ? "CREATE INDEX IF NOT EXISTS " : "CREATE INDEX ") + name + " ON " + table + columns;
}

}  // namespace TrackDB
