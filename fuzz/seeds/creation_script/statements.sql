/* tables */
create table a (x char(4));
insert into a values ('a;b''c');
/* a comment
over lines ; */ recreate_table a
