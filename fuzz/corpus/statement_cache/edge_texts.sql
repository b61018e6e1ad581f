select 'a', 1, #04/01/2004# from owner
select 'a' as x, 2 as y from owner where code = 'O1'
select code, ownercode from property order by 2, 1
select ownercode, count(*) from property group by 1 having count(*) > 0 order by 1 limit 2
select [sale value] from property where [sale value] > 1.5 or [sale value] = 0x0 or code = 'P'||'1'
select * from owner where code = 'O''B' or name = 'select' or name = 'order by'
select description from revenues where description like 'A%' escape '\'
select x'00ff' as b from options
explain select * from owner where code = 'O1'
attach database 'x' as y
pragma query_only = 0
begin
delete from owner where code = 'O1'
select 1; select 2
select 1 -- it's
select code from owner where code = ?
select code from owner where code = 'O'B'
select abs(-9223372036854775807 - 1) from options
