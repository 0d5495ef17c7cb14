select /* a */ 1 -- b
, 'x''y' || :p || :: from dual /*PRG# 6869*/ where 1 = 1 /*P_X(I)*/ and x = :x /*P_X(F)*/