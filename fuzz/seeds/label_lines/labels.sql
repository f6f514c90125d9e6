insert into Type_Code (type_short,type_long,isLayer1,isLayer2,isLayer3,isLayer4) values ('PGM','Program',1,0,null,-1);
insert into relation_code (rel_short,rel_long,rev_rel_long) values ('CALL','calls','called by')
