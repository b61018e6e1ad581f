select * from options
select * from glcodes order by gl_code
select ownercode, Code, address1, address2, address3 from property where Code in ('xzyfe','P1','P2','P3') order by ownercode, code
select sum(fees) as amount from disbursement where [date] >= #04/01/2004# and [date] <= #03/31/2005# and owner='O1'
select sum(amount) as revenue from Revenues inner join property on revenues.[property code] = property.code where property.ownercode = 'O1'and [date] >= #04/01/2004# and [date] <= #03/31/2005#and [revenue group] in ('sdfjh','R1')
select name, street1, street2, street3, postal1, postal2, postal3 from owner where code = 'O1'
select sum(Amount) as revamount, max([revenue group]) as revgroup, max(taxable_yn) as taxable from revenues inner join glcodes on revenues.[revenue group] = glcodes.gl_code where glcodes.type = 1 and [date] >= #04/01/2004# and [date] <= #03/31/2005# and [Property Code] = 'P1' and [revenue group] not in ('xzyfe','E1') group by [revenue group]
select sum(Amount) as expamount, max([expense group]) as expgroup, max(taxable_yn) as taxable from expenses inner join glcodes on expenses.[expense group] = glcodes.[gl_code] where glcodes.type = 2 and [date] >= #04/01/2004# and [date] <= #03/31/2005# and [Property Code] = 'P1' and [expense group] not in ('xzyfe','E1') group by [expense group]
select code, property.[When Acquired], property.[sale value], property.depn_rate as prop_rate, property.depn_method as prop_method, property.depn_value from property where Code = 'P1'
select sum(purchase_value) as result from chattel  where included_yn <> 0 and property_code = 'P1'
select * from chattel where property_Code = 'P1'
select name, street1, street2, street3, postal1, postal2, postal3 from owner where code = 'O''B'
select sum(Amount) as revamount, max([revenue group]) as revgroup, max(taxable_yn) as taxable from revenues inner join glcodes on revenues.[revenue group] = glcodes.gl_code where glcodes.type = 1 and [date] >= #04/01/2004# and [date] <= #03/31/2005# and [Property Code] = 'P2' and [revenue group] not in ('xzyfe','E1') group by [revenue group]
select * from chattel where property_Code = 'P3'
