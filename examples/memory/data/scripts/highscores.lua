-- The best scores, kept in "highscores.txt" in the writable directory: one score per line,
-- best first. Lines that are not numbers are skipped, so a damaged file loses only them.
Highscores = {file = "highscores.txt", size = 5, scores = {}}

function Highscores.load()
  Highscores.scores = {}
  if file_exists(Highscores.file, true, false) then
    for line in string.gmatch(file_load(Highscores.file), "[^\n]+") do
      local score = tonumber(line)
      if score then table.insert(Highscores.scores, math.floor(score)) end
    end
  end
  table.sort(Highscores.scores, function(a, b) return a > b end)
  while #Highscores.scores > Highscores.size do table.remove(Highscores.scores) end
  log("memory: high scores read: " .. table.concat(Highscores.scores, " "))
end

-- Adds a score; returns true when it is the new best.
function Highscores.add(score)
  local best = Highscores.scores[1]
  table.insert(Highscores.scores, score)
  table.sort(Highscores.scores, function(a, b) return a > b end)
  while #Highscores.scores > Highscores.size do table.remove(Highscores.scores) end
  file_save(Highscores.file, table.concat(Highscores.scores, "\n") .. "\n")
  log("memory: high scores saved: " .. table.concat(Highscores.scores, " "))
  return best == nil or score > best
end

-- The table as TrueType lines under a heading at (x, y).
function Highscores.lines(x, y)
  local lines = {{x, y, S.high_scores}}
  if #Highscores.scores == 0 then
    table.insert(lines, {x, y + 28, S.no_scores})
  end
  for rank, score in ipairs(Highscores.scores) do
    table.insert(lines, {x, y + rank * 24 + 4, rank .. ".   " .. score})
  end
  return lines
end
