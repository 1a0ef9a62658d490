OziExplorer Track Point File Version 2.1
WGS 84
Altitude is in Feet
Reserved 3
0,2,255,Sample route,0,0,2,8421376
5
  55.5
  ,  37.5
abc

  -0.000123,  -179.999999,1, 1
