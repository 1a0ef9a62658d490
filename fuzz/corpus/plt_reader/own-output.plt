OziExplorer Track Point File Version 2.1
WGS 84
Altitude is in Feet
Reserved 3
0,3,28776960,Dravenk_Zelkor-WORKS,0,10,4,2021376,0
3
  55.123456,  37.000001,0, 0
  -0.000123,  37.000002,1, 1
  -1.000000,  37.000003,0, 0
