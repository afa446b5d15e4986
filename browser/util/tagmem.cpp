// placeholder until the utilities land
