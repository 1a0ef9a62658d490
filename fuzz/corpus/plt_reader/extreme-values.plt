OziExplorer Track Point File Version 2.1
WGS 84
Altitude is in Feet
Reserved 3
0,2,255,Sample route,0,0,2,8421376
4
  1e308,  -1e308,0
  nan,  inf,0
  2147.483648,  -2147.483649,0
  0x1p31,  -0.0,0
