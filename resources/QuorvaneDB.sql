/* Quorvane repository definition.
   Run statement by statement against an empty directory; a statement ends at a
   semicolon outside comments and quotes; a failing statement is skipped.
   Leaves the six tables, the indexes of the relation table and the version row. */

/* The relations: base entity --relation--> target entity. Names and descriptions are
   wide enough for qualified names and paths, so that no two entities share a cut name. */
create table QuorvaneBaseDB (
    AutoKey      autoinc,
    AutoHash     char(33),
    Source_Type  integer,
    Source_Name  char(1000),
    Relation     integer,
    Target_Type  integer,
    Target_Name  char(1000),
    Target_Descr char(250)
);
/* Sized for the configured number of relations. */
recreate_table QuorvaneBaseDB;

create unique index AutoHash_I  on QuorvaneBaseDB(AutoHash);
create index Source_Name_I  on QuorvaneBaseDB(Source_Name);
create index Target_Name_I  on QuorvaneBaseDB(Target_Name);
create index Relation_I     on QuorvaneBaseDB(Relation);
create index Source_Type_I  on QuorvaneBaseDB(Source_Type);
create index Target_Type_I  on QuorvaneBaseDB(Target_Type);

/* Entity types used by the relations. */
create table Types_LDB (
    Type_Code     integer,
    Type_SName    char(4),
    Type_LName    char(35),
    isLayer1      integer,
    isLayer2      integer,
    isLayer3      integer,
    isLayer4      integer,
    isSource_type integer,
    isTarget_type integer
);

/* Relation kinds, one row per base type a kind is used with. */
create table Relations_LDB (
    Relation_Code      integer,
    Relation_Type_Code integer,
    Relation_SName     char(4),
    Relation_LName     char(35),
    Relation_LName_Rev char(35)
);

/* Label catalogues maintained by the analyst. */
create table Type_Code (
    type_short char(4),
    type_long  char(35),
    isLayer1   integer,
    isLayer2   integer,
    isLayer3   integer,
    isLayer4   integer
);

create table Relation_Code (
    rel_short    char(4),
    rel_long     char(35),
    rev_rel_long char(35)
);

/* One row: schema version, library directories, longest name imported. */
create table DBVersion (
    DataBaseVersion char(3),
    SourceLib       char(250),
    CommentLib      char(250),
    maxnamelength   integer
);
insert into DBVersion (DataBaseVersion, SourceLib, CommentLib, maxnamelength)
    values ('0.4', '', '', 0)
