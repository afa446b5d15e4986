// placeholder until the browser lands
